/*
 * Moves the full object's values between CP2spTaskExtra and the storage rows, and starts the
 * content-id command. BindCreateRows writes a new task's values and ReadFullColumns loads them
 * back; the two use different column numbers, so a stored value has an entry in each enum and must
 * keep the same encoding on both sides. Functions that are handed a CTaskExtra and need P2sp data
 * go through P2spFull first and do nothing, or report it, when the object is of another kind.
 */
#include "tasktypes/p2sp/P2spFullObjectHooks.h"

#include <memory>
#include <optional>

#include "foundation/command/CommandMgr.h"
#include "foundation/storage/ProtectedTextCodec.h"
#include "foundation/storage/StorageValue.h"
#include "foundation/storage/StorageValueVector.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/text/Utf8.h"
#include "task/CTaskBasic.h"
#include "task/commands/SetTaskValues.h"
#include "task/flow/StoredFlowBlob.h"
#include "taskmgr/CCreateTaskBaseParameter.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tasktypes/p2sp/CP2spTaskCalculateCidCommand.h"
#include "tasktypes/p2sp/CP2spTaskExtra.h"
#include "tasktypes/p2sp/P2spProtectedValues.h"
#include "tasktypes/p2sp/P2spTaskHooks.h"

namespace QzTessary {
namespace {

// The full columns of the P2sp load statements, in their order.
enum P2spFullColumn : size_t {
  // Offsets from the `column` that ReadFullColumns receives, not positions in the row: with
  // `column` 20 the cookie is read from 26. Offsets 12 and 13 are not read here.
  kRetryInterval = 0,
  kRetryTimes = 1,
  kUsageStrategy = 2,
  kReportStrategy = 3,
  kResourceQueryCid = 4,
  kStatisticsUrl = 5,
  kCookie = 6,
  kUserAgent = 7,
  kThreadCount = 8,
  kSpeedLimit = 9,
  kFlowStatistics = 10,
  kRequestHeader = 11,
  kResourceQuerySize = 14,
  kStatisticsUrlCodePage = 15,
};

// The full object's values in the P2spTask row of statement 1.
enum P2spCreateColumn : size_t {
  // Positions in the row itself, used without an offset. The numbers missing from the sequence are
  // columns that BindCreateRows does not set.
  kCreateUsageStrategy = 1,
  kCreateReportStrategy = 2,
  kCreateCookie = 3,
  kCreateRetryInterval = 5,
  kCreateRetryTimes = 6,
  kCreateThreadCount = 7,
  kCreateSpeedLimit = 8,
  kCreateRequestHeader = 10,
  kCreateResourceQuerySize = 13,
  kCreateUserAgent = 15,
};

// The P2sp full object, or null for a full object of another kind.
CP2spTaskExtra* P2spFull(CTaskExtra& full) { return dynamic_cast<CP2spTaskExtra*>(&full); }

// A column without text reads as an empty string, so callers need no null test.
std::u16string TextAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const char16_t* text = row.GetString(column);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// A text column stored as UTF-8 bytes (older rows may hold it as text).
std::u16string Utf8BlobAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  if (value == nullptr) return {};
  size_t size = 0;
  // The blob's own size sets the length, so the bytes need no terminator.
  if (const uint8_t* bytes = value->GetBlob(&size))
    return tessary::platform::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(bytes), size));
  return TextAt(row, column);
}

// The protected form to store, or "" (never the clear text) when it cannot be protected.
std::u16string ProtectedOrEmpty(const std::u16string& text) {
  std::optional<std::u16string> stored = CProtectedTextCodec::Protect(text);
  if (stored) return *stored;
  tessary::platform::LogCause("a task's secret value cannot be protected; it is stored empty");
  return {};
}

// `full` is assigned only after a successful create, so on failure the caller's pointer keeps its
// value.
HRESULT MakeExtra(CP2spTask& task, tessary::platform::ComPtr<CTaskExtra>& full) {
  tessary::platform::ComPtr<CP2spTaskExtra> extra;
  HRESULT result = CP2spTaskExtra::CreateForTask(task, task.GetTaskMgr(), extra);
  if (SUCCEEDED(result)) full = extra.Get();
  return result;
}

// S_OK means that the command manager took the command, not that the content id is known. Any
// result of Create other than S_OK, even another success code, is returned as it is and nothing is
// executed.
HRESULT CalculateCid(CP2spTask& task) {
  std::unique_ptr<CP2spTaskCalculateCidCommand> command;
  HRESULT result = CP2spTaskCalculateCidCommand::Create(task, command);
  if (result != S_OK) return result;
  QzGlobal::CCommandMgr* commands = task.GetTaskMgr() != nullptr ? task.GetTaskMgr()->GetCommandMgr() : nullptr;
  if (commands == nullptr) return E_FAIL;
  commands->ExecuteCommand(command);
  // A command still held here was not taken; it is destroyed on return and the caller gets E_FAIL.
  return command ? E_FAIL : S_OK;  // null once taken
}

std::u16string Cookie(CTaskExtra& full) {
  CP2spTaskExtra* extra = P2spFull(full);
  return extra != nullptr ? extra->GetP2spData().Cookie : std::u16string();
}

// Works on the base class, so unlike its neighbours it needs no P2sp object; `bit` is passed on
// unchanged.
void SetPropertyVerified(CTaskExtra& full, uint32_t bit) { full.SetPendingBit(bit, TRUE); }

// Fills both rows of a new task from one full object. With an object of another kind both rows
// stay as they came.
void BindCreateRows(CTaskExtra& full, QzGlobal::CStorageValueVector& taskBase,
                    QzGlobal::CStorageValueVector& p2spTask) {
  CP2spTaskExtra* extra = P2spFull(full);
  if (extra == nullptr) return;
  const P2spTaskFullData& data = extra->GetP2spData();
  // An all-zero hash means that there is no query CID, so its column is left unbound instead of
  // storing 20 zero bytes.
  if (tessary::IsZeroHash20(data.ResourceQueryCid.data()) == FALSE)
    BindSetTaskValue(taskBase, CCreateTaskBaseParameter::kResourceQueryCid,
                     std::span<const uint8_t>(data.ResourceQueryCid.data(), 20));
  taskBase.SetString(CCreateTaskBaseParameter::kStatisticsReferenceUrl, data.StatisticsReferenceUrl);
  taskBase.SetInt32(CCreateTaskBaseParameter::kStatisticsReferenceUrlCodePage, data.StatisticsReferenceUrlCodePage);

  // Unsigned values are stored as signed integers of the same width and cast back on load:
  // 0xFFFFFFFF is stored as -1 and reads as 0xFFFFFFFF again.
  p2spTask.SetInt32(kCreateUsageStrategy, static_cast<int32_t>(data.ResourceUsageStrategy));
  p2spTask.SetInt32(kCreateReportStrategy, static_cast<int32_t>(data.ResourceReportStrategy));
  p2spTask.SetString(kCreateCookie, ProtectedOrEmpty(data.Cookie));
  p2spTask.SetInt32(kCreateRetryInterval, data.OriginResourceRetryInterval);
  p2spTask.SetInt32(kCreateRetryTimes, data.OriginResourceRetryTimes);
  p2spTask.SetInt32(kCreateThreadCount, static_cast<int32_t>(data.OriginResourceThreadCount));
  p2spTask.SetInt32(kCreateSpeedLimit, static_cast<int32_t>(data.DownloadSpeedLimit));
  const std::u16string header = ProtectedOrEmpty(data.OriginRequestHeader);
  // Bound as a UTF-8 blob, the form that Utf8BlobAt looks for first on load. Protection comes
  // before this encoding, so loading must decode first and unprotect afterwards.
  BindSetTaskValue(p2spTask, kCreateRequestHeader, Utf8Blob{header});
  p2spTask.SetInt64(kCreateResourceQuerySize, static_cast<int64_t>(data.ResourceQuerySize));
  p2spTask.SetString(kCreateUserAgent, data.UserAgent);
}

HRESULT ReadFullColumns(CTaskExtra& full, const QzGlobal::CStorageValueVector& row, size_t column) {
  CP2spTaskExtra* extra = P2spFull(full);
  if (extra == nullptr) return E_INVALIDARG;
  P2spTaskFullData& data = extra->GetP2spData();
  data.OriginResourceRetryInterval = row.GetInt32(column + kRetryInterval);
  data.OriginResourceRetryTimes = row.GetInt32(column + kRetryTimes);
  data.ResourceUsageStrategy = static_cast<uint32_t>(row.GetInt32(column + kUsageStrategy));
  data.ResourceReportStrategy = static_cast<uint32_t>(row.GetInt32(column + kReportStrategy));
  // The size starts at 0, so a missing value fails the test for 20 below, as does a blob of any
  // other length, and the query CID becomes a default CHash20.
  size_t hashSize = 0;
  const QzGlobal::CStorageValue* hash = row.Get(column + kResourceQueryCid);
  const uint8_t* hashBytes = hash != nullptr ? hash->GetBlob(&hashSize) : nullptr;
  extra->SetResourceQueryCid(hashSize == 20 ? tessary::CHash20(hashBytes, 20) : tessary::CHash20());
  data.StatisticsReferenceUrl = TextAt(row, column + kStatisticsUrl);
  data.UserAgent = TextAt(row, column + kUserAgent);
  data.OriginResourceThreadCount = static_cast<uint32_t>(row.GetInt32(column + kThreadCount));
  data.DownloadSpeedLimit = static_cast<uint32_t>(row.GetInt32(column + kSpeedLimit));
  data.ResourceQuerySize = static_cast<uint64_t>(row.GetInt64(column + kResourceQuerySize));
  data.StatisticsReferenceUrlCodePage = row.GetInt32(column + kStatisticsUrlCodePage);
  extra->LoadFlowStatistics(StoredFlowBlob(row, column + kFlowStatistics));

  // Each secret is read together with a note of whether the row held it in the clear. The object
  // gets the clear value, while the note is kept for the write-back at the end.
  const P2spStoredSecret cookie = ReadP2spStoredSecret(TextAt(row, column + kCookie));
  const P2spStoredSecret header = ReadP2spStoredSecret(Utf8BlobAt(row, column + kRequestHeader));
  data.Cookie = cookie.value;
  data.OriginRequestHeader = header.value;
  CTask* main = extra->GetMain();
  CTaskMgr* taskMgr = extra->GetTaskMgr();
  // The write-back needs the task id and a command manager. Without them the load still succeeds,
  // since the values are already in the object, and the row keeps its present form.
  if (main == nullptr || main->GetBasic() == nullptr || taskMgr == nullptr || taskMgr->GetCommandMgr() == nullptr)
    return S_OK;
  // The fields are filled by now, so a failure returned from here concerns the write-back, not the
  // values read.
  return RewriteClearP2spSecrets(*taskMgr->GetCommandMgr(), main->GetBasic()->GetTaskId(), cookie, header);
}

}  // namespace

// Sets only the full-object pointers and leaves other members of `hooks` alone. The functions are
// local to this source, so these pointers are the way to reach them from outside.
void InstallP2spFullObjectHooks(P2spTaskHooks& hooks) {
  hooks.makeExtra = &MakeExtra;
  hooks.calculateCid = &CalculateCid;
  hooks.cookie = &Cookie;
  hooks.setPropertyVerified = &SetPropertyVerified;
  hooks.bindCreateRows = &BindCreateRows;
  hooks.readFullColumns = &ReadFullColumns;
}

}  // namespace QzTessary
