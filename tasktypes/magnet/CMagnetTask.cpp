// CMagnetTask: creation, the engine task, the poll and the engine answer.

#include "tasktypes/magnet/CMagnetTask.h"

#include <optional>

#include "foundation/command/CommandMgr.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/HexText.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/PathText.h"
#include "foundation/util/TextConversion.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/com/ComObject.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "taskmgr/CCreateMagnetTaskCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/AttachMainObject.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/NewTaskRecord.h"
#include "tasktypes/PostCreateTaskCommand.h"
#include "tasktypes/RunFigures.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tasktypes/StatusDetailMasks.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/bt/MagnetLinkReader.h"
#include "tasktypes/magnet/CMagnetTaskExtra.h"
#include "tasktypes/magnet/CMagnetTaskStatusDetail.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// The target holds a file that is not the torrent of the link.
constexpr uint32_t kFailureTargetTaken = 10002;
constexpr uint32_t kEngineErrorNoFileCreated = 201;

// A null BSTR becomes an empty string. The length comes from the BSTR itself, so embedded null
// characters are kept.
std::u16string TextOf(BSTR text) {
  return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// The info hash of the torrent file at `path`; none when it is no torrent.
std::optional<std::array<uint8_t, 20>> TorrentInfoHash(const std::u16string& path) {
  QZTorrentFileInfo* record = nullptr;
  if (tessary::ParseTorrentFile(tessary::WideToUtf8String(path).c_str(), &record) != kMorvaleOk || record == nullptr) {
    return std::nullopt;
  }
  // The hash is copied out because the record must not be read after its release. Returning an
  // empty optional for an unreadable file lets the caller compare directly: it equals no hash, so
  // such a file never passes for the link's torrent.
  std::array<uint8_t, 20> hash{};
  std::copy(std::begin(record->infoHash), std::end(record->infoHash), hash.begin());
  tessary::ReleaseTorrentFileInfo(record);
  return hash;
}

}  // namespace

// Shutdown is called at this level because data_ and this class's overrides still exist here; in a
// base destructor, virtual calls would no longer reach them.
CMagnetTask::~CMagnetTask() { Shutdown(); }

HRESULT CMagnetTask::GetExtraInterface(ITaskExtra** extra) {
  // On this path the out pointer is left unwritten. On success the caller receives a reference of
  // its own and must release it.
  if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  *extra = static_cast<CMagnetTaskExtra*>(extra_);
  (*extra)->AddRef();
  return S_OK;
}

HRESULT CMagnetTask::CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) {
  return tessary::platform::ComObject<CMagnetTaskStatusDetail>::CreateInterface(IID_ITaskStatusDetail,
                                                                                detail.OutVoid());
}

CMagnetTaskStatusDetail* CMagnetTask::GetMagnetStatusDetail() const {
  return static_cast<CMagnetTaskStatusDetail*>(statusDetail_);
}

bool CMagnetTask::SetMagnetUrlField(const std::u16string& link) { return AssignIfChanged(data_.MagnetLink, link); }

HRESULT CMagnetTask::GetMagnetUrl(BSTR* link) { return TextToOut(data_.MagnetLink, link); }

// ---- Creation.

HRESULT CMagnetTask::CreateAndAttach(CTaskBasic* basic, CTaskMgr* taskMgr,
                                     tessary::platform::ComPtr<CMagnetTask>& task) {
  if (basic == nullptr) return E_INVALIDARG;
  return AttachMainObject(*basic, taskMgr, TT_Magnet, new CMagnetTask, task);
}

// Builds the task from the record upwards: the main object attaches to the record, the extra to
// the main object, and then the fields are filled in. The out parameter is assigned after the last
// step has succeeded, so a failure leaves it as it was.
HRESULT CMagnetTask::Create(CTaskMgr* taskMgr, const MagnetCreateRequest& request,
                            tessary::platform::ComPtr<CMagnetTask>& out) {
  if (taskMgr == nullptr) return E_FAIL;
  const std::u16string link = TextOf(request.magnetLink);
  std::u16string plain;
  std::array<uint8_t, 20> infoHash{};
  // A link the parser does not take would only fail once started.
  if (!ReadMagnetLink(link, plain, infoHash)) return E_INVALIDARG;
  std::u16string savePath = TextOf(request.savePath);
  if (savePath.empty()) {
    if (CBtDownloadHelper* helper = CBtDownloadHelper::GetInstance()) savePath = helper->GetWorkingDirectory();
  }
  if (savePath.empty()) return E_INVALIDARG;
  // GetTargetPath joins SavePath and Name with nothing between them; without the separator, a
  // folder Get and a file a.torrent would become Geta.torrent beside the folder.
  if (!tessary::IsPathSeparator(savePath.back())) savePath += tessary::kPathSeparator;

  tessary::platform::ComPtr<CTaskBasic> basic;
  HRESULT result = CTaskBasic::Create(basic);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CMagnetTask> task;
  result = CreateAndAttach(basic.Get(), taskMgr, task);
  if (FAILED(result)) return result;
  tessary::platform::ComPtr<CTaskExtra> extra;
  result = CMagnetTaskExtra::CreateAndAttach(*task, taskMgr, extra);
  if (FAILED(result)) {
    // The record was linked to the main object above; the link is undone so that the abandoned
    // record no longer points at it.
    basic->SetMain(nullptr);
    return result;
  }
  task->SetMagnetUrlField(link);
  task->SetSavePathField(savePath);
  // Until the engine names the torrent, its file is named by its hash.
  task->SetNameField(tessary::BytesToHexString(infoHash.data(), infoHash.size()) + u".torrent");
  result = CompleteNewTask(*task, *taskMgr);
  if (FAILED(result)) return result;
  out = std::move(task);
  return S_OK;
}

// ---- Engine task.

HRESULT CMagnetTask::CreateEngineTask(int32_t& engineHandle) {
  // The caller's handle is cleared at once and reads kNoEngineTask on every return. A handle that
  // was set is adopted further down, which skips the link, the target check and the creation of an
  // engine task.
  const int32_t adopted = std::exchange(engineHandle, kNoEngineTask);
  if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  if (adopted == kNoEngineTask) {
    std::u16string plain;
    std::array<uint8_t, 20> infoHash{};
    // The engine is given the plain form this call produces, not the stored text, which may still
    // be wrapped.
    if (!ReadMagnetLink(data_.MagnetLink, plain, infoHash)) {
      if (basic_ != nullptr) basic_->SetStatus(TS_Failed);
      return E_FAIL;
    }
    const std::u16string target = GetTargetPath();
    if (tessary::FileExists(target)) {
      // Only the torrent the link names counts as fetched.
      if (TorrentInfoHash(target) == infoHash) {
        OnDownloadCompleted();
        // This return comes before engineTaskId_ is set, so the task completes without an engine
        // task to poll or hold.
        return KRN_E_TASK_COMPLETED;
      }
      tessary::platform::LogCause("a magnet task's target holds another file: it is not overwritten");
      extra_->SetFailureErrorCode(kFailureTargetTaken);
      if (basic_ != nullptr) basic_->SetStatus(TS_Failed);
      return E_FAIL;
    }
    uint32_t id = 0;
    AQDL_CreateMagnetTask(plain.c_str(), target.c_str(), &id);
    engineTaskId_ = static_cast<int32_t>(id);
  } else {
    engineTaskId_ = adopted;
  }
  HoldForEngineTask();
  return S_OK;
}

BOOL CMagnetTask::CreateStorageRecord() {
  return PostCreateTaskCommand<CCreateMagnetTaskCommand>(*this, data_.MagnetLink);
}

// ---- The poll.

void CMagnetTask::QueryEngineInfo(BOOL persistAfter) {
  if (!HasEngineTask() || destroying_) return;
  // The wish to persist is remembered until an answer takes it. A later poll without it does not
  // cancel an earlier one that is still waiting.
  if (persistAfter) persistAfterAnswer_ = true;
  AddRef();  // given back by the callback
  // The engine carries this object as a bare pointer, so the reference taken above is what keeps
  // it valid until the callback runs.
  AQDL_QueryTaskInfo(static_cast<uint32_t>(engineTaskId_), &CMagnetTask::OnQueryTaskInfoResult, this);
}

int CMagnetTask::OnQueryTaskInfoResult(uint32_t, int result, uint32_t skipped, const QZTaskInfo* info,
                                       const QZTaskFlow*, const QZTaskIndex*, void* user) {
  auto* task = static_cast<CMagnetTask*>(user);
  // A skipped answer changes nothing in the task, but the reference taken for the query is still
  // given back. Release comes last because it may destroy the task.
  if (skipped == 0) task->UpdateFromEngineInfo(result, info);
  task->Release();
  return 0;
}

void CMagnetTask::TakeEngineName(const QZTaskInfo& info) {
  std::u16string name = tessary::Utf8ToWideString(info.fileName, QZTaskInfoFileNameLength(info));
  if (name.empty()) return;
  // Remote peers choose this name, and SavePath + Name is written: it must
  // name one file in SavePath.
  tessary::SanitizeFileName(name);
  if (!tessary::platform::IsSafeEntryName(name)) {
    tessary::platform::LogCause(
        "the engine reported a torrent name that is not a safe file name: the task keeps its name");
    return;
  }
  // The comparison keeps a poll that reports the same name again from going through SetName.
  if (name != data_.Name) SetName(name);
}

void CMagnetTask::UpdateFromEngineInfo(int result, const QZTaskInfo* info) {
  // An answer can arrive after the task has lost its engine task or has already succeeded; it must
  // not overwrite the final figures then.
  if (taskMgr_ == nullptr || basic_ == nullptr || !HasEngineTask() || basic_->GetStatusValue() == TS_Succeeded) {
    return;
  }
  // Holds the object through the notifications and the status change below. The function is
  // public, so it cannot count on the reference held by the poll's callback.
  tessary::platform::ComPtr<CMagnetTask> self(this);
  // Read and cleared in one step, so one request is served by one answer. A refused answer uses it
  // up too.
  const bool persistAll = std::exchange(persistAfterAnswer_, false);
  lastAnswerTick_ = ::GetTickCount();
  if (result != 0 || info == nullptr) {
    lastAnswerTick_ = 0;
    FailOnRefusedEngineQuery(*this, result);
    return;
  }
  // Kept until UpdateStatusFigures, which reports the change in the same mask as the other
  // figures.
  const bool dcdnChanged = extra_ != nullptr && extra_->SetFreeDcdnStatus(-1, info->freeDcdnStatus) != 0;
  uint32_t target = TS_Unknown;
  bool forbiddenFailure = false;
  if (!MapEngineStateToStatus(*this, info->state, target, forbiddenFailure)) return;
  // Both parts must match for the file to count as missing: the same error code in another state
  // still leaves it marked as created.
  SetFileCreated(!(info->state == 8 && info->errorCode == kEngineErrorNoFileCreated) ? TRUE : FALSE);
  // A failed answer with size 0 would replace the known size with 0, so the sizes, name and
  // channel figures the task already has are kept.
  if (!(target == TS_Failed && info->fileSize == 0)) {
    SetResourceSizeField(info->fileSize, FALSE);
    SetTotalReceiveValidSizeField(info->verifiedReceived, FALSE);
    // Must be read before the next line overwrites it, because UpdateRunFigures needs the earlier
    // total.
    const uint64_t oldTotalReceive = data_.TotalReceiveSize;
    // The progress tick moves when the received total changes. The test for 0 starts it with the
    // first answer, even if nothing has arrived yet.
    if (SetTotalReceiveSizeField(info->received, FALSE) || progressTick_ == 0) progressTick_ = ::GetTickCount();
    TakeEngineName(*info);
    if (extra_ != nullptr) extra_->UpdateChannelReceiveSizes(*info, persistAll ? TRUE : FALSE);
    // Runs after the setters above because it reads the valid size, the resource size and the
    // file-created flag back from data_.
    UpdateStatusFigures(*info, target, oldTotalReceive, dcdnChanged);
  }
  // The completion time and the failure code are set ahead of the transition, so they are already
  // in place when the status changes.
  if (target == TS_Succeeded) SetCompletionTimeNow();
  if (target == TS_Failed && extra_ != nullptr) {
    extra_->SetFailureErrorCode(forbiddenFailure ? TFEC_Forbidden : info->errorCode);
  }
  ApplyEngineStatusTransition(*this, basic_->GetStatusValue(), target);
  // basic_ is tested again because the status change can have detached the task from its record.
  // With the extra loaded, a task that is not persistent stores nothing.
  if (basic_ == nullptr || (extra_ != nullptr && !IsPersistent())) return;
  // While the task stays active, counters are stored on request. Once the transition has made it
  // inactive they are stored in any case, so the last figures are not lost.
  if (persistAll || !basic_->IsActive()) PersistTransferCounters(*this);
}

// Copies one answer into the status detail and collects what changed as mask bits, so that
// listeners get one event per interface instead of one per field. Without a detail nothing is
// fired and the engine figures are not applied.
void CMagnetTask::UpdateStatusFigures(const QZTaskInfo& info, uint32_t target, uint64_t oldTotalReceive,
                                      bool dcdnChanged) {
  CMagnetTaskStatusDetail* detail = GetMagnetStatusDetail();
  if (detail == nullptr) return;
  auto mark = [](bool changed, uint32_t& mask, uint32_t bit) { mask |= changed ? bit : 0; };
  uint32_t detailMask = dcdnChanged ? kDetailFreeDcdnStatus : 0;
  const RunFigures run =
      UpdateRunFigures(*this, *detail, speedMeter_, target == TS_Started, oldTotalReceive, lastAnswerTick_, detailMask);
  const uint32_t speed = run.speed;
  mark(detail->SetTotalReceiveValidSize(info.verifiedReceived, false), detailMask, kDetailTotalReceiveValidSize);
  const uint64_t valid = data_.TotalReceiveValidSize;
  // Seconds left, rounded up: with 1000 bytes in all, 100 valid and a speed of 400, (900 + 399) /
  // 400 gives 3. A speed of 0, or a valid size above the file size, gives 0, which avoids a
  // division by zero and an unsigned wrap.
  const uint64_t remaining = speed != 0 && info.fileSize >= valid ? (info.fileSize - valid + speed - 1) / speed : 0;
  mark(detail->SetRemainderPeriod(remaining), detailMask, kDetailRemainingTime);
  mark(detail->SetFileCreated((data_.Flags & TaskMainData::kFileCreated) != 0), detailMask, kDetailFileCreated);
  mark(detail->SetResourceSize(data_.ResourceSize), detailMask, kDetailResourceSize);
  mark(detail->SetTotalReceiveSize(info.received, false), detailMask, kDetailTotalReceiveSize);
  const uint32_t magnetMask = detail->SetResourceCounts(info.commonP2sServerFirst, info.commonP2sServerCount);
  CTaskWorldFirers& firers = taskMgr_->GetFirers();
  // The common and the magnet-specific masks go to separate listeners, and a mask of 0 fires
  // nothing, so an unchanged answer stays silent here.
  if (detailMask != 0) firers.statusDetail.FireStatusDetailChanged(detail->AsStatusDetailInterface(), detailMask);
  if (magnetMask != 0) {
    firers.magnetStatusDetail.FireStatusDetailChanged(static_cast<IMagnetTaskStatusDetail*>(detail), magnetMask);
  }
  ApplyEngineFigures(TaskEngineFigures{.receiveSize = run.receiveSize,
                                       .downloadSpeed = speed,
                                       .usingResourceCount = info.commonP2sServerFirst,
                                       .totalResourceCount = info.commonP2sServerCount,
                                       .remainderPeriod = remaining});
}

}  // namespace QzTessary
