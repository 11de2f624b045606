#include "taskmgr/CCreateTaskBaseParameter.h"

#include <vector>

#include "kernel/proxy/TaskProxyBlob.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CSubTaskGroup.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"

namespace QzTessary {

namespace {

int64_t Bit(bool on) { return on ? 1 : 0; }

// The Proxy column of the full object's table; empty without proxies, and
// when a password cannot be protected (the task is stored without them).
std::vector<uint8_t> ProxyColumnOf(CTaskExtra* extra) {
  std::vector<uint8_t> column;
  if (extra != nullptr && FAILED(TaskProxyBlob::Write(extra->GetProxyTable(), column))) {
    tessary::platform::LogCause("a new task's proxy password could not be protected: stored without proxies");
  }
  return column;
}

}  // namespace

CCreateTaskBaseParameter::CCreateTaskBaseParameter(CTask& task) : CStorageStatementParameter(kStatementId) {
  CTaskBasic& basic = *task.GetBasic();
  const TaskMainData& main = task.GetMainData();
  const TaskFullData noFull;
  const TaskFullData& full = task.GetExtra() != nullptr ? task.GetExtra()->GetFullData() : noFull;
  const uint16_t flags = basic.GetFlags();
  const bool subTask = basic.IsSubTask();
  auto& v = Values();
  v.Reserve(54);
  v.SetInt64(0, static_cast<int64_t>(basic.GetTaskId()));
  v.SetInt32(1, static_cast<int32_t>(basic.GetTypeField()));
  v.SetInt32(2, static_cast<int32_t>(basic.GetStatusValue()));
  v.SetString(3, main.SavePath);
  v.SetInt64(4, static_cast<int64_t>(main.TotalReceiveSize));
  v.SetInt64(5, static_cast<int64_t>(main.TotalSendSize));
  v.SetInt64(6, static_cast<int64_t>(main.TotalReceiveValidSize));
  v.SetInt64(7, 0);  // TotalUploadSize
  v.SetInt64(8, static_cast<int64_t>(main.CreationTime));
  v.SetInt32(9, static_cast<int32_t>(Bit((main.Flags & TaskMainData::kFileCreated) != 0)));
  v.SetInt64(10, static_cast<int64_t>(TaskElapsedSeconds(task)));
  // A background task is stored with the recycle time of a hidden task.
  v.SetInt64(11, (flags & CTaskBasic::kBackground) != 0 ? -1 : 0);
  v.SetInt64(12, full.FailureErrorCode);
  v.SetNull(kUrl);
  v.SetNull(kReferenceUrl);
  v.SetInt64(15, static_cast<int64_t>(main.ResourceSize));
  v.SetString(16, main.Name);
  v.SetNull(kCid);
  v.SetNull(kGcid);
  v.SetString(19, main.Description);
  // Categories carry no stored id yet, so every task is stored outside any.
  v.SetInt64(20, -1);
  v.SetNull(kResourceQueryCid);
  v.SetInt64(22, full.CreationRequestType);
  v.SetInt32(kNamingType, 1);
  v.SetNull(kStatisticsReferenceUrl);
  v.SetInt32(25, static_cast<int32_t>(Bit((flags & CTaskBasic::kUserRead) != 0)));
  v.SetInt32(26, 0);  // FileSafetyFlag
  v.SetInt32(27, static_cast<int32_t>(Bit((flags & CTaskBasic::kPlayable) != 0)));
  // A task being created has no block records, channel totals or user data
  // of its own yet; proxies given before the commit are stored here, as
  // nothing else writes them.
  v.SetBlob(28, {});  // BlockInfo
  v.SetInt32(29, static_cast<int32_t>(Bit((full.Flags & TaskFullData::kOpenOnComplete) != 0)));
  v.SetInt32(30, full.SpecialType);
  v.SetBlob(31, ProxyColumnOf(task.GetExtra()));
  for (size_t channel = 32; channel <= 36; ++channel) v.SetInt64(channel, 0);
  v.SetInt32(37, static_cast<int32_t>(Bit((full.Flags & TaskFullData::kVipResourceEnableNecessary) != 0)));
  v.SetInt64(38, static_cast<int64_t>(full.ConsumedVipSize));
  v.SetInt32(39, static_cast<int32_t>(Bit((full.Flags & TaskFullData::kForbidden) != 0)));
  v.SetBlob(40, {});  // OptionalChannelDataSize
  v.SetInt32(41, 0);             // OwnerProductId
  const uint8_t emptyUserData = 0;  // the empty text with its terminator
  v.SetBlobPtr(42, &emptyUserData, 1);
  v.SetInt32(kUrlCodePage, -1);
  v.SetInt32(kReferenceUrlCodePage, -1);
  v.SetInt32(kStatisticsReferenceUrlCodePage, -1);
  v.SetInt64(46, subTask ? static_cast<int64_t>(basic.GetGroupTaskId()) : -1);
  // A sub-task chosen before it was committed is stored chosen.
  const CSubTaskGroup* group = subTask ? SubTaskGroupOf(basic.GetOwnerGroupTask()) : nullptr;
  v.SetInt32(kDownloadSubTask, group != nullptr && group->IsDownloadSubTask(&basic) ? 1 : 0);
  v.SetInt64(48, basic.GetTagValueField());
  v.SetInt64(49, 0);  // InnerNatReceiveSize
  v.SetInt32(50, static_cast<int32_t>(task.GetAdditionalFlags()));
  v.SetString(51, full.ProductInfo);
  v.SetString(52, full.Origin);
  v.SetInt64(53, 0);  // FreeDcdnReceiveSize
}

void CCreateTaskBaseParameter::SetContentIds(const tessary::CHash20* cid, const tessary::CHash20* gcid) {
  auto set = [this](size_t index, const tessary::CHash20* hash) {
    if (hash == nullptr) {
      Values().SetNull(index);
    } else {
      Values().SetBlobPtr(index, hash->data(), 20);
    }
  };
  set(kCid, cid);
  set(kGcid, gcid);
}

}  // namespace QzTessary
