// The engine side of CMagnetTask: creating the engine task and the engine
// answer.

#include <utility>

#include "foundation/util/FileUtil.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "taskmgr/CCreateMagnetTaskCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/PostCreateTaskCommand.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tasktypes/StatusDetailMasks.h"
#include "tasktypes/magnet/CMagnetTask.h"
#include "tasktypes/magnet/CMagnetTaskExtra.h"
#include "tasktypes/magnet/CMagnetTaskStatusDetail.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

// ---- Engine task.

HRESULT CMagnetTask::CreateEngineTask(int32_t& engineHandle) {
  // The full object must be loaded first, because a started engine task holds a reference on it
  // until DeleteInEngine.
  if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  // The handle passed in is taken over and the caller's variable is set to kNoEngineTask,
  // whichever way the method returns. A handle other than kNoEngineTask is an engine task that
  // already runs: it is adopted below, with no check of path or link and no new engine task.
  const int32_t adopted = std::exchange(engineHandle, kNoEngineTask);
  if (adopted == kNoEngineTask) {
    const std::u16string target = GetTargetPath();
    const std::u16string link = GetEngineUrl();
    if (target.empty() || link.empty()) {
      tessary::platform::LogCause("a magnet task names no torrent file it may write, or no link: it fails");
      if (basic_ != nullptr) basic_->SetStatus(TS_Failed);
      return E_FAIL;
    }
    if (tessary::FileExists(target)) {
      // The torrent is there already: nothing to fetch, and no engine task
      // holds the task.
      OnDownloadCompleted();
      // A failing code although the download is complete: it tells the caller that no engine task
      // was made, so engineTaskId_ and the reference counts stay as they were.
      return KRN_E_TASK_COMPLETED;
    }
    uint32_t id = 0;
    AQDL_CreateMagnetTask(link.c_str(), target.c_str(), &id);
    engineTaskId_ = static_cast<int32_t>(id);
  } else {
    engineTaskId_ = adopted;
  }
  EnsureStatusDetail();
  // Given back by DeleteInEngine.
  AddRef();
  // Main and full object each get one reference for the engine task. Both are taken only on the
  // path that returns S_OK, so an early return leaves nothing to give back.
  extra_->AddRef();
  return S_OK;
}

void CMagnetTask::OnEngineTaskReady() {
  CTask::OnEngineTaskReady();
  // The meter starts again at zero bytes and the present tick, so an earlier run does not count in
  // this run's speed.
  speedMeter_.Reset(0, ::GetTickCount());
}

BOOL CMagnetTask::CreateStorageRecord() {
  return PostCreateTaskCommand<CCreateMagnetTaskCommand>(*this, data_.MagnetUrl);
}

// ---- The engine answer.

void CMagnetTask::ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow*, const QZTaskIndex*) {
  // Deleting the engine task below may drop every other reference.
  tessary::platform::ComPtr<CMagnetTask> self(this);
  bool persistAll = false;
  if (!BeginEngineAnswer(result, info, persistAll)) return;
  // Of the whole task (file position -1).
  const bool freeDcdnChanged = extra_ != nullptr && extra_->SetFreeDcdnStatus(-1, info->freeDcdnStatus) != 0;
  uint32_t target = TS_Unknown;
  bool forbiddenFailure = false;
  if (!MapEngineStateToStatus(*this, info->state, target, forbiddenFailure)) return;
  // The flag is cleared only when the engine failed and its error is kEngineErrorFileNotCreated. A
  // failure with any other code still counts the file as created.
  SetFileCreated(info->state != kEngineStateFailed || info->errorCode != kEngineErrorFileNotCreated ? TRUE : FALSE);
  // A failed answer with size 0 carries no usable figures. Skipping it keeps the sizes and
  // counters already known from being overwritten.
  if (!(target == TS_Failed && info->fileSize == 0)) ApplyAnswerFigures(*info, target, persistAll, freeDcdnChanged);
  if (target == TS_Succeeded) SetCompletionTimeNow();
  if (target == TS_Failed && extra_ != nullptr) {
    // A forbidden task keeps the code that says so.
    extra_->SetFailureErrorCode(forbiddenFailure ? TFEC_Forbidden : info->errorCode);
  }
  // Completion time and failure code are set above, so they are in place when the status changes.
  ApplyEngineStatusTransition(*this, basic_->GetStatusValue(), target);
  // A task with a loaded full object that is not persistent writes no counters. Without a full
  // object that test is skipped.
  if (basic_ == nullptr || (extra_ != nullptr && !IsPersistent())) return;
  // IsActive is asked after the transition, so the answer that ends the activity also stores the
  // final counters.
  if (persistAll || !basic_->IsActive()) PersistTransferCounters(*this);
}

void CMagnetTask::ApplyAnswerFigures(const QZTaskInfo& info, uint32_t target, bool persistAll,
                                     bool freeDcdnChanged) {
  SetResourceSizeField(info.fileSize, FALSE);
  SetTotalReceiveValidSizeField(info.verifiedReceived, FALSE);
  // Read before the setter below replaces it; the difference is what this answer added.
  const uint64_t oldTotalReceive = data_.TotalReceiveSize;
  // The setter stands left of the ||, so it runs on each call. The tick moves when the received
  // size changed, or when it was never set.
  if (SetTotalReceiveSizeField(info.received, FALSE) || progressTick_ == 0) progressTick_ = ::GetTickCount();
  // The torrent's name comes from remote peers: it names the next torrent
  // file only when it is a plain file name.
  TakeEngineFileName(*this, EngineNameField(info.fileName), lastEngineFileName_);
  if (extra_ != nullptr) extra_->UpdateChannelReceiveSizes(info, persistAll ? TRUE : FALSE);
  CMagnetTaskStatusDetail* detail = GetMagnetStatusDetail();
  if (detail == nullptr) return;
  uint32_t detailMask = freeDcdnChanged ? kDetailFreeDcdnStatus : 0;
  auto mark = [](bool changed, uint32_t& mask, uint32_t bit) { mask |= changed ? bit : 0; };
  uint64_t runSize = detail->ReceiveSize();
  // Only growth is added, since a smaller engine total would wrap the unsigned difference. With a
  // run size of 300, a total going from 1000 to 1500 gives 800, while one going from 1000 to 900
  // leaves 300.
  if (data_.TotalReceiveSize > oldTotalReceive) runSize += data_.TotalReceiveSize - oldTotalReceive;
  uint32_t speed = 0;
  if (target == TS_Started) {
    // While the run has no bytes yet, the base moves to this answer's tick, so the wait before the
    // first byte is left out.
    if (detail->ReceiveSize() == 0) speedMeter_.SetBase(0, lastAnswerTick_);
    speedMeter_.AddSample(runSize, lastAnswerTick_);
    speed = speedMeter_.GetSpeed();
  } else {
    // Outside TS_Started the speed stays 0 and the meter restarts from the current run size, so a
    // later sample does not span the pause.
    speedMeter_.Reset(runSize, lastAnswerTick_);
  }
  if (detail->SetDownloadSpeed(speed)) {
    detailMask |= kDetailDownloadSpeed;
    SetDownloadStartTick(speed != 0 ? ::GetTickCount() : 0);
  }
  mark(detail->SetReceiveSize(runSize, false), detailMask, kDetailReceiveSize);
  mark(detail->SetDownloadingPeriod(TaskElapsedSeconds(*this)), detailMask, kDetailDownloadingPeriod);
  mark(detail->SetTotalReceiveValidSize(info.verifiedReceived, false), detailMask, kDetailTotalReceiveValidSize);
  const uint64_t valid = data_.TotalReceiveValidSize;
  // Rounded up to whole seconds: 900 bytes left at speed 400 give (900 + 399) / 400 = 3. The
  // result is 0 when the speed is 0, which would divide by zero, or when the valid size exceeds
  // the file size, which would wrap.
  const uint64_t remaining = speed != 0 && info.fileSize >= valid ? (info.fileSize - valid + speed - 1) / speed : 0;
  mark(detail->SetRemainderPeriod(remaining), detailMask, kDetailRemainingTime);
  mark(detail->SetFileCreated((data_.Flags & TaskMainData::kFileCreated) != 0), detailMask, kDetailFileCreated);
  mark(detail->SetResourceSize(data_.ResourceSize), detailMask, kDetailResourceSize);
  mark(detail->SetTotalReceiveSize(info.received, false), detailMask, kDetailTotalReceiveSize);
  // These bits belong to the magnet event and overlap in value with no regard to detailMask, so
  // the two masks are kept and fired apart.
  const uint32_t magnetMask = detail->SetResourceCounts(info.commonP2sServerFirst, info.commonP2sServerCount);
  CTaskWorldFirers& firers = taskMgr_->GetFirers();
  // Events go out after all setters have run, so a listener that reads the detail finds the whole
  // answer applied.
  if (detailMask != 0) {
    firers.statusDetail.FireStatusDetailChanged(detail->AsStatusDetailInterface(), static_cast<LONG>(detailMask));
  }
  if (magnetMask != 0) {
    firers.magnetStatusDetail.FireStatusDetailChanged(static_cast<IMagnetTaskStatusDetail*>(detail), magnetMask);
  }
  // The category views sort and filter by these.
  ApplyEngineFigures(TaskEngineFigures{.receiveSize = runSize,
                                       .downloadSpeed = speed,
                                       .usingResourceCount = info.commonP2sServerFirst,
                                       .totalResourceCount = info.commonP2sServerCount,
                                       .remainderPeriod = remaining});
}

}  // namespace QzTessary
