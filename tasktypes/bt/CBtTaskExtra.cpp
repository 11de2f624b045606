/*
 * Holds the per-file side of a torrent task: the file objects by position, the download and play
 * orders, and the sums and tests over the selected files. Engine answers reach the files through
 * CBtTask's sync, which looks them up with GetFileAt and hands hashes to
 * UpdateFileHashesFromEngine; the sums and completion tests then read those same fields back.
 * Callers use positions, while the engine and storage use torrent indexes, so values are converted
 * where they cross. A stored download order is first kept as bytes and later mapped to positions
 * by a separate call.
 */
#include "tasktypes/bt/CBtTaskExtra.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/util/FileUtil.h"
#include "foundation/util/HexText.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/file/PathGuard.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtraEngine.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/IBtTaskExtraChangeP2spSubTaskCallback.h"
#include "tasktypes/bt/PositionArray.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// The caller's pointer must be null on entry, so an array it still owns is not lost. An empty
// order gives S_FALSE, which still passes SUCCEEDED.
HRESULT OrderToOut(const std::vector<uint32_t>& order, ULONG** positions, ULONG* count) {
  if (positions == nullptr || *positions != nullptr || count == nullptr) return E_INVALIDARG;
  PositionsToOut(order, positions, count);
  return order.empty() ? S_FALSE : S_OK;
}

// Element by element; true when anything was overwritten, added or dropped.
bool ReplaceOrder(std::vector<uint32_t>& order, const ULONG* positions, ULONG count) {
  std::vector<uint32_t> next;
  // A null pointer means an empty order whatever the count says. The sequence matters in the
  // comparison: 1, 2 against 2, 1 is a change.
  if (positions != nullptr) next.assign(positions, positions + count);
  if (next == order) return false;
  order = std::move(next);
  return true;
}

// Engine hashes are all zero until computed.
bool IsZero(const uint8_t (&hash)[20]) {
  return std::all_of(std::begin(hash), std::end(hash), [](uint8_t byte) { return byte == 0; });
}

// What ChangeP2spSubTaskAsync queues behind the engine's pending calls.
struct ChangeRequest {
  tessary::platform::ComPtr<IBtTaskExtraChangeP2spSubTaskCallback> callback;
  tessary::platform::ComPtr<CBtTaskExtra> extra;
  ULONG cookie = 0;
};

int OnChangeRequestDelivered(void* user) {
  // Takes back the ownership that ChangeP2spSubTaskAsync released into the raw pointer, so the
  // request is freed even when it has no callback.
  std::unique_ptr<ChangeRequest> request(static_cast<ChangeRequest*>(user));
  // No sub-task is ever changed: an accepted request ends in E_FAIL.
  if (request->callback)
    request->callback->Complete(static_cast<IBtTaskExtra*>(request->extra.Get()), E_FAIL, request->cookie);
  return 0;
}

}  // namespace

HRESULT CBtTaskExtra::CreateAndAttach(CBtTask& task, CTaskMgr* taskMgr,
                                      tessary::platform::ComPtr<CBtTaskExtra>& extra) {
  // Cleared first, so a failed allocation leaves the caller with null and not with an earlier
  // object.
  extra.Reset();
  auto* made = new (std::nothrow) CBtTaskExtra;
  if (made == nullptr) return E_OUTOFMEMORY;
  made->SetTaskMgr(taskMgr);
  task.SetExtra(made);  // holds it and links it back
  extra = made;
  return S_OK;
}

CBtTaskExtra::~CBtTaskExtra() {
  // Files a client still holds must not reach back into this object.
  for (auto& file : files_) {
    if (file) file->Detach();
  }
}

HRESULT CBtTaskExtra::QueryTypeInterface(REFIID, void**) { return E_NOINTERFACE; }

// The cast holds because CreateAndAttach accepts nothing but a CBtTask. Without a task it gives
// null, which callers test.
CBtTask* CBtTaskExtra::BtTask() const { return static_cast<CBtTask*>(main_); }

// ---- CBtFileOwner.

CTask* CBtTaskExtra::GetOwnerTask() const { return main_; }

bool CBtTaskExtra::IsFileDownloadSelected(uint32_t position) const {
  return BtTask() != nullptr && BtTask()->IsFileSelected(position);
}

// Without a task the answer is kNoTorrentIndex, not 0, since 0 would name a file.
uint32_t CBtTaskExtra::GetFileTorrentIndex(uint32_t position) const {
  return BtTask() != nullptr ? BtTask()->GetFilePrimitiveIndex(position) : BtFileEntry::kNoTorrentIndex;
}

// ---- The files.

CBtFile* CBtTaskExtra::GetFileAt(uint32_t position, bool create) {
  if (position < files_.size() && files_[position]) return files_[position].Get();
  if (!create) return nullptr;
  // Positions may be filled in any order, which leaves empty slots: creating 7 in an empty list
  // makes 8 slots with 0 to 6 null. Loops over files_ therefore have to test each slot.
  if (position >= files_.size()) files_.resize(static_cast<size_t>(position) + 1);
  tessary::platform::ComPtr<CBtFile::Object> file;
  if (FAILED(CBtFile::Object::Create(file))) return nullptr;
  file->Attach(this, position);
  files_[position] = file;
  return file.Get();
}

// Counts unselected files as well, unlike the sums below, and an empty slot adds 0. The total is a
// snapshot: a later size change does not show until this runs again.
void CBtTaskExtra::UpdateAllBtFileSize() {
  uint64_t total = 0;
  for (const auto& file : files_) {
    ULONGLONG size = 0;
    if (file) file->GetFileSize(&size);
    total += size;
  }
  allFileSize_ = total;
}

// Field is a pointer to a CBtFile getter, so one loop serves both sums. With sizes 100, 200 and
// 400 and the middle file unselected, the result is 500.
template <class Field>
uint64_t CBtTaskExtra::SumOfSelected(Field field) const {
  uint64_t total = 0;
  for (uint32_t position = 0; position < files_.size(); ++position) {
    if (files_[position] && IsSelected(position)) total += ((*files_[position]).*field)();
  }
  return total;
}

uint64_t CBtTaskExtra::GetSelectedFileSize() const { return SumOfSelected(&CBtFile::GetFileSizeField); }

uint64_t CBtTaskExtra::GetSelectedValidReceivedSize() const { return SumOfSelected(&CBtFile::GetReceivedSizeField); }

// Ended files do not block completion but cannot make it up alone: Complete with Ended is true,
// Ended with Ended is false. No selected file at all is false too, so an empty selection never
// counts as a finished download.
bool CBtTaskExtra::AreSelectedFilesComplete() const {
  bool anyComplete = false;
  for (uint32_t position = 0; position < files_.size(); ++position) {
    if (!files_[position] || !IsSelected(position)) continue;
    const uint32_t status = files_[position]->GetStatusField();
    if (status != kBtFileComplete && status != kBtFileEnded) return false;
    anyComplete = anyComplete || status == kBtFileComplete;
  }
  return anyComplete;
}

// With no selected files this is true, and UpdateFromEngineInfo then takes engine state 5 as a
// stop.
bool CBtTaskExtra::IsNoSelectedFileDownloading() const {
  for (uint32_t position = 0; position < files_.size(); ++position) {
    if (files_[position] && IsSelected(position) && files_[position]->GetStatusField() == kBtFileDownloading) {
      return false;
    }
  }
  return true;
}

// A result of 1 means that the record and the file were there, not that a hash was taken.
uint32_t CBtTaskExtra::UpdateFileHashesFromEngine(uint32_t position, const QZTaskIndex* record) {
  CBtFile* file = GetFileAt(position, false);
  if (record == nullptr || file == nullptr) return 0;
  // Without storage behind the task the hashes are still set on the file, but no command is
  // posted.
  const bool stored = main_ != nullptr && main_->GetBasic() != nullptr && IsPersistent();
  const auto torrentIndex = static_cast<int32_t>(file->GetPrimitiveIndexValue());
  bool received = false;
  // A hash once stored stays: a later, different one is not taken.
  if (!IsZero(record->cid)) {
    if (!file->GetCidField() && file->SetCidField(record->cid)) {
      received = true;
      if (stored) PostTaskSetCommand<CSetBtTaskFileCidCommand>(*main_, torrentIndex, Bytes{record->cid, 20});
    }
    // Marked for any hash that is not zero, even when the file already had one, because
    // IsPropertyVerify answers from these bits.
    file->MarkReported(0);
  }
  if (!IsZero(record->gcid)) {
    if (!file->GetGcidField() && file->SetGcidField(record->gcid)) {
      received = true;
      if (stored) {
        PostTaskSetCommand<CSetBtTaskFileGcidCommand>(*main_, torrentIndex, Bytes{record->gcid, 20});
      }
    }
    file->MarkReported(1);
  }
  // One event covers both hashes, and it does not depend on TrackFile.
  if (received) FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireCidGcidReceived);
  return 1;
}

// The member pointer picks the event, so the lookup and null tests are written once. Without a
// file or manager the event is dropped silently.
void CBtTaskExtra::FireFileEvent(uint32_t position, HRESULT (QzGlobal::CBtFileEventFirer::*fire)(IBtFile*)) {
  CBtFile* file = GetFileAt(position, false);
  if (file == nullptr || taskMgr_ == nullptr) return;
  (taskMgr_->GetFirers().btFile.*fire)(static_cast<IBtFile*>(file));
}

// ---- Orders.

bool CBtTaskExtra::SetDownloadFileOrderField(const ULONG* positions, ULONG count) {
  return ReplaceOrder(downloadOrder_, positions, count);
}

std::vector<uint8_t> CBtTaskExtra::DownloadFileOrderBlob() const {
  std::vector<uint8_t> blob;
  if (BtTask() == nullptr) return blob;
  for (uint32_t index : BtTask()->MapFileIndicesToPrimitive(downloadOrder_)) {
    // Four bytes for each index, lowest first: 258 becomes 2, 1, 0, 0.
    // ApplyStoredDownloadFileOrder reads the same layout, so the two must change together.
    for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<uint8_t>(index >> shift));
  }
  return blob;
}

// Only keeps the bytes, since turning torrent indexes into positions needs the task's file list. A
// null pointer leaves nothing stored.
void CBtTaskExtra::KeepStoredDownloadFileOrder(const uint8_t* bytes, size_t length) {
  storedOrder_.assign(bytes, bytes != nullptr ? bytes + length : bytes);
}

void CBtTaskExtra::ApplyStoredDownloadFileOrder() {
  std::vector<uint32_t> indexes;
  // One to three bytes left over at the end are ignored: 10 bytes give two indexes.
  for (size_t at = 0; at + 4 <= storedOrder_.size(); at += 4) {
    indexes.push_back(static_cast<uint32_t>(storedOrder_[at]) | static_cast<uint32_t>(storedOrder_[at + 1]) << 8 |
                      static_cast<uint32_t>(storedOrder_[at + 2]) << 16 |
                      static_cast<uint32_t>(storedOrder_[at + 3]) << 24);
  }
  // The bytes are used up here, so call this once for each KeepStoredDownloadFileOrder; a second
  // call would replace the order from an empty list.
  storedOrder_.clear();
  downloadOrder_ = BtTask() != nullptr ? BtTask()->MapPrimitiveIndicesToFiles(indexes) : std::vector<uint32_t>{};
}

void CBtTaskExtra::FireBtExtraPropertyChanged(ULONG code) {
  if (taskMgr_ == nullptr || BtTask() == nullptr) return;
  taskMgr_->GetFirers().btTask.FireExtraPropertyChanged(static_cast<IBtTask*>(BtTask()), code);
}

// A null pointer clears the order. An unchanged order returns S_OK with no command or event, and a
// task that is not persistent takes the new order in memory alone.
HRESULT CBtTaskExtra::SetDownloadFileOrder(const ULONG* positions, ULONG count) {
  if (!SetDownloadFileOrderField(positions, positions != nullptr ? count : 0)) return S_OK;
  if (taskMgr_ == nullptr || main_ == nullptr || main_->GetBasic() == nullptr || !IsPersistent()) return S_OK;
  // Stored as torrent indexes, so the saved order does not depend on the positions in this list.
  const std::vector<uint32_t> indexes = BtTask()->MapFileIndicesToPrimitive(downloadOrder_);
  PostTaskSetCommand<CSetBtTaskDownloadFileOrderDataCommand>(*main_, U32ListBlob{indexes});
  FireBtExtraPropertyChanged(kPropertyDownloadFileOrder);
  return S_OK;
}

HRESULT CBtTaskExtra::GetDownloadFileOrder(ULONG** positions, ULONG* count) {
  return OrderToOut(downloadOrder_, positions, count);
}

// Takes an array handed out by GetDownloadFileOrder; null is fine for delete.
HRESULT CBtTaskExtra::FreeDownloadFileOrderArray(ULONG* positions) {
  delete[] positions;
  return S_OK;
}

// Unlike the download order, this one cannot be cleared with an empty list and is not stored. Its
// event also fires when the same order is set again.
HRESULT CBtTaskExtra::SetPlayDispatchDownloadFileOrder(const ULONG* positions, ULONG count) {
  if (positions == nullptr || count == 0) return E_INVALIDARG;
  const uint32_t status =
      main_ != nullptr && main_->GetBasic() != nullptr ? main_->GetBasic()->GetStatusValue() : TS_Unknown;
  const bool allowed = status == TS_Unknown || status == TS_StandBy || status == TS_StartWaiting ||
                       status == TS_StopPending || status == TS_Failed;
  // An engine task allows the call in any status. Without one, a task in TS_StandBy is accepted
  // and one in TS_Stopped is refused; a missing basic part reads as TS_Unknown and is accepted.
  if (!HasEngineTask() && !allowed) return KRN_E_INVALID_STATE;
  ReplaceOrder(playDispatchOrder_, positions, count);
  FireBtExtraPropertyChanged(kPropertyPlayDispatchOrder);
  return S_OK;
}

HRESULT CBtTaskExtra::GetPlayDispatchDownloadFileOrder(ULONG** positions, ULONG* count) {
  return OrderToOut(playDispatchOrder_, positions, count);
}

HRESULT CBtTaskExtra::FreePlayDispatchDownloadFileOrderArray(ULONG* positions) {
  delete[] positions;
  return S_OK;
}

// ---- IBtTaskExtra.

HRESULT CBtTaskExtra::GetFile(ULONG position, IBtFile** file) {
  // A position past the end is E_INVALIDARG, while an empty slot inside the list is E_FAIL. On
  // success the caller owns one reference.
  if (file == nullptr || *file != nullptr || position >= files_.size()) return E_INVALIDARG;
  if (!files_[position]) return E_FAIL;
  *file = files_[position].Get();
  (*file)->AddRef();
  return S_OK;
}

// Counts slots, empty ones included, so GetFile can still fail for a position below this count.
HRESULT CBtTaskExtra::GetFileCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = GetFileSlotCount();
  return S_OK;
}

HRESULT CBtTaskExtra::GetInfoId(BYTE* infoHash) {
  if (infoHash == nullptr) return E_INVALIDARG;
  if (BtTask() == nullptr) return E_FAIL;
  return BtTask()->GetInfoId(infoHash);
}

HRESULT CBtTaskExtra::GetSeedUrlInfo(BSTR* first, BSTR* second, BSTR* third) {
  // All three outputs are checked before the first is written, so a refused call changes none of
  // them.
  if (!IsEmptyOut(first) || !IsEmptyOut(second) || !IsEmptyOut(third)) return E_INVALIDARG;
  HRESULT result = TextToOut(u"", first);
  if (SUCCEEDED(result)) result = TextToOut(u"", second);
  if (SUCCEEDED(result)) result = TextToOut(u"", third);
  return result;
}

HRESULT CBtTaskExtra::TrackFile(BOOL on) {
  // Compared as true or false: with 1 held, a call with 5 changes nothing. The flag gates the size
  // and status events of SyncFilesFromEngine.
  if ((on != FALSE) != (fileTracking_ != 0)) fileTracking_ = static_cast<uint32_t>(on);
  return S_OK;
}

HRESULT CBtTaskExtra::GetMaxTemporaryFileSize(ULONGLONG* size) {
  if (size == nullptr) return E_INVALIDARG;
  if (maxTemporaryFileSize_ == kNotComputed) return E_FAIL;
  *size = maxTemporaryFileSize_;
  return S_OK;
}

HRESULT CBtTaskExtra::GetAllBtFileSize(ULONGLONG* size) {
  if (size == nullptr) return E_INVALIDARG;
  // Fails until UpdateAllBtFileSize has run, so a size not yet known is not mistaken for 0.
  if (allFileSize_ == kNotComputed) return E_FAIL;
  *size = allFileSize_;
  return S_OK;
}

// S_OK means that the request was queued; its outcome comes later through the callback. The checks
// run from the positions to the running state, so the first that fails decides the code.
HRESULT CBtTaskExtra::ChangeP2spSubTaskAsync(ULONG fromPosition, ULONG toPosition,
                                             IBtTaskExtraChangeP2spSubTaskCallback* callback, ULONG cookie) {
  if (fromPosition >= files_.size() || toPosition >= files_.size()) return GEN_E_NOT_FOUND;
  CBtFile* from = GetFileAt(fromPosition, false);
  CBtFile* to = GetFileAt(toPosition, false);
  if (from == nullptr || to == nullptr) return E_FAIL;
  if (!IsSelected(toPosition)) return KRN_E_FILE_NOT_SELECTED;
  if (!to->GetCidField()) return KRN_E_FILE_CID_NOT_READY;
  // A source position that is in the play order counts as a change already under way.
  if (std::find(playDispatchOrder_.begin(), playDispatchOrder_.end(), fromPosition) != playDispatchOrder_.end()) {
    return KRN_E_CHANGE_PENDING;
  }
  const bool started =
      main_ != nullptr && main_->GetBasic() != nullptr && main_->GetBasic()->GetStatusValue() == TS_Started;
  if (!started || !HasEngineTask()) return KRN_E_TASK_NOT_RUNNING;
  if (taskMgr_ == nullptr) return E_FAIL;
  auto request = std::make_unique<ChangeRequest>();
  request->callback = callback;
  request->extra = this;
  request->cookie = cookie;
  // Behind every engine call queued before it, on the owning thread.
  AQDL_Null(&OnChangeRequestDelivered, request.release());
  return S_OK;
}

// ---- ITaskExtra.

HRESULT CBtTaskExtra::GetDownloadFileList(BSTR** names, ULONG* count) {
  if (names == nullptr || *names != nullptr || count == nullptr) return E_INVALIDARG;
  *count = 0;
  // Before the engine has created files the result is S_FALSE with a count of 0, and names stays
  // null.
  if (main_ == nullptr || (main_->GetMainData().Flags & TaskMainData::kFileCreated) == 0) return S_FALSE;
  const TaskMainData& main = main_->GetMainData();
  const std::u16string folder = main.Name.empty() ? std::u16string() : main.Name + u'/';
  std::vector<std::u16string> listed;
  for (const auto& file : files_) {
    if (!file) continue;
    tessary::platform::BstrHolder current, path;
    file->GetCurrentFileName(current.Out());
    if (current.Length() == 0) continue;
    file->GetFilePath(path.Out());
    listed.push_back(folder + std::u16string(path.Get() != nullptr ? path.Get() : u"") + current.Get());
  }
  const std::vector<uint8_t>& infoId = BtTask()->GetInfoIdField();
  // The torrent's own copy, named by the 40 hex digits of the info id, is listed only if it exists
  // on disk inside the save path.
  if (infoId.size() == 20) {
    const std::u16string torrent = folder + tessary::BytesToHexString(infoId.data(), 20) + u".torrent";
    if (auto full = tessary::platform::JoinInsideFolder(main.SavePath, torrent); full && tessary::FileExists(*full)) {
      listed.push_back(torrent);
    }
  }
  // One zeroed entry more than the count, so an empty list still gives a valid array.
  auto* array = new BSTR[listed.size() + 1]();
  for (size_t i = 0; i < listed.size(); ++i) {
    array[i] = SysAllocStringLen(listed[i].data(), static_cast<UINT>(listed[i].size()));
  }
  *names = array;
  *count = static_cast<ULONG>(listed.size());
  return S_OK;
}

// Bits 0 and 1 of the mask stand for the cid and gcid that UpdateFileHashesFromEngine marks: a
// mask of 1 gives S_OK for property 0 and S_FALSE for 1. Property 2 is S_OK for a position in
// range, and the limit of 32 keeps the shift defined.
HRESULT CBtTaskExtra::IsPropertyVerify(ULONG position, ULONG property) {
  if (position >= files_.size()) return GEN_E_NOT_FOUND;
  if (property == 2) return S_OK;
  const CBtFile* file = files_[position].Get();
  return file != nullptr && property < 32 && (file->GetReportedMask() & (1u << property)) != 0 ? S_OK : S_FALSE;
}

// ---- CTaskExtra operations.

void CBtTaskExtra::OnEngineTaskCreated() {
  CTaskExtra::OnEngineTaskCreated();
  // This walk ends at the first empty slot. Operators are created where missing, so that resources
  // added before the engine task existed can reach it.
  for (uint32_t position = 0; position < files_.size() && files_[position]; ++position) {
    if (CBtTaskFileOperator* fileOperator = files_[position]->EnsureFileOperator())
      fileOperator->ApplyResourcesToEngine();
  }
}

void CBtTaskExtra::RebaseFlowStatistics() {
  for (uint32_t position = 0; position < files_.size() && files_[position]; ++position) {
    // Looks up the operator without creating one, as a file without an operator has no statistics
    // to rebase.
    if (CBtTaskFileOperator* fileOperator = files_[position]->GetFileOperatorObject()) {
      fileOperator->RebaseFlowStatistics();
    }
  }
}

// Sets or clears one bit on all files, in the same mask that IsPropertyVerify reads.
void CBtTaskExtra::SetPendingBit(uint32_t n, BOOL on) {
  for (auto& file : files_) {
    if (file) file->SetReportedBit(n, on != FALSE);
  }
}

void CBtTaskExtra::ClearEngineData() {
  CTaskExtra::ClearEngineData();
  for (uint32_t position = 0; position < files_.size() && files_[position]; ++position) {
    CBtFile* file = files_[position].Get();
    // Without this, SyncFilesFromEngine would go on skipping complete files when the next engine
    // task reports.
    file->ClearSynced();
    if (file->IsP2spTransfering() == S_OK) {
      file->SetP2spTransferingField(false);
      FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireP2spTransferingChanged);
    }
  }
}

void CBtTaskExtra::ResetStatistics() {
  CTaskExtra::ResetStatistics();
  for (auto& file : files_) {
    if (!file) continue;
    // Has to return to 0 here because the sync accepts nothing but larger values; an old figure
    // would hide the progress of a new download.
    file->SetReceivedSizeField(0);
    file->SetStatusField(kBtFileUnreported);
    if (CBtTaskFileOperator* fileOperator = file->GetFileOperatorObject()) fileOperator->ResetData();
  }
}

void CBtTaskExtra::ApplyExtStatToEngine(const std::map<std::string, std::string>& statistics) {
  if (!HasEngineTask()) return;
  for (const auto& [key, value] : statistics) {
    // Only keys that begin with a decimal position name a file.
    if (key.empty() || key[0] < '0' || key[0] > '9') continue;
    char* end = nullptr;
    // The first-digit test matters, as strtoul would also take spaces and signs. The key "12.a.b"
    // gives position 12 and name "a.b"; "12" alone gives an empty name.
    const unsigned long position = std::strtoul(key.c_str(), &end, 10);
    if (position > UINT32_MAX || GetFileAt(static_cast<uint32_t>(position), false) == nullptr) continue;
    const std::string name = *end == '.' ? std::string(end + 1) : std::string();
    CTaskExtraEngine::Queued().SetTaskExtStat(GetEngineTaskId(), GetFileTorrentIndex(static_cast<uint32_t>(position)),
                                              name, value);
  }
}

// Without an engine task the level is dropped, not kept for later, so the caller has to apply it
// again once one exists.
void CBtTaskExtra::ApplyPriorityLevelToEngine(uint32_t position, uint32_t level) {
  if (!HasEngineTask() || GetFileAt(position, false) == nullptr) return;
  CTaskExtraEngine::Queued().SetTaskPriorityLevel(GetEngineTaskId(), GetFileTorrentIndex(position), level);
}

}  // namespace QzTessary
