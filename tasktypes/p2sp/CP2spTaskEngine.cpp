// The engine side of CP2spTask: creating the engine task and the engine
// answer.

#include <optional>

#include "foundation/util/CHash20.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/TaskTempFiles.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "foundation/command/CommandMgr.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CCreateP2spTaskCommand.h"
#include "taskmgr/CTaskMgr.h"
#include "platform/com/ComObject.h"
#include "tasktypes/PostCreateTaskCommand.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// Bits of the full object's property-verified word.
constexpr uint32_t kVerifiedCid = 0;
constexpr uint32_t kVerifiedGcid = 1;
constexpr uint32_t kVerifiedSize = 2;

}  // namespace

HRESULT CP2spTask::CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) {
  return tessary::platform::ComObject<CP2spTaskStatusDetail>::CreateInterface(IID_ITaskStatusDetail,
                                                                             detail.OutVoid());
}

// The base fills the shared fields; the P2sp flag word exists only in this class's data and is
// added afterwards.
void CP2spTask::UpdateStatusDetail() {
  CTask::UpdateStatusDetail();
  if (CP2spTaskStatusDetail* detail = GetP2spStatusDetail()) detail->SetP2spFlags(data_.P2spFlags);
}

// Callers gather bits over a whole step and fire once, so several changed figures make one event
// per interface. Without a status view or a task manager the bits are dropped.
void CP2spTask::FireStatusMasks(P2spStatusMasks masks) {
  CP2spTaskStatusDetail* detail = GetP2spStatusDetail();
  if (detail == nullptr || taskMgr_ == nullptr) return;
  CTaskWorldFirers& firers = taskMgr_->GetFirers();
  if (masks.detail != 0) {
    firers.statusDetail.FireStatusDetailChanged(detail->AsStatusDetailInterface(), static_cast<LONG>(masks.detail));
  }
  if (masks.p2sp != 0) {
    firers.p2spStatusDetail.FireStatusDetailChanged(static_cast<IP2spTaskStatusDetail*>(detail),
                                                    static_cast<LONG>(masks.p2sp));
  }
}

// ---- Engine task.

HRESULT CP2spTask::CreateEngineTask(int32_t& engineHandle) {
  // Tested before anything is created: the cookie hook and the extra reference below both need the
  // full object.
  if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  // kNoEngineTask asks for a new engine task. Any other handle names one that exists already, and
  // the task adopts it without creating a second.
  if (engineHandle == kNoEngineTask) {
    std::u16string plainUrl;
    int32_t codePage = 0;
    GetPlainUrl(plainUrl, codePage);
    if (plainUrl.empty()) {
      if (basic_ != nullptr) basic_->SetStatus(TS_Failed);
      DeleteInEngine();
      return E_FAIL;
    }
    std::u16string cookie = hooks_ != nullptr && hooks_->cookie != nullptr ? hooks_->cookie(*extra_) : u"";
    uint32_t id = 0;
    AQDL_CreateP2spTask(plainUrl.c_str(), data_.ReferenceUrl.c_str(), cookie.c_str(), data_.SavePath.c_str(),
                        data_.Name.c_str(), &id);
    engineTaskId_ = static_cast<int32_t>(id);
  } else {
    // The caller's variable is reset in the same step, so just one side holds the handle
    // afterwards.
    engineTaskId_ = std::exchange(engineHandle, kNoEngineTask);
  }
  EnsureStatusDetail();
  // Given back by DeleteInEngine.
  AddRef();
  // The full object is held together with the task, because engine answers write to both for as
  // long as the engine task exists.
  extra_->AddRef();
  return S_OK;
}

void CP2spTask::OnEngineTaskReady() {
  CTask::OnEngineTaskReady();
  // The run starts with no bytes now: its speed is measured from here.
  speedMeter_.Reset(0, ::GetTickCount());
  // The index URL is kept in the data until now because the engine call needs the id of an
  // existing engine task.
  if (!data_.IndexUrl.empty()) {
    AQDL_SetP2spTaskIdxURL(static_cast<uint32_t>(engineTaskId_), data_.IndexUrl.c_str());
  }
}

BOOL CP2spTask::CreateStorageRecord() { return PostCreateTaskCommand<CCreateP2spTaskCommand>(*this); }

void CP2spTask::RemoveDownloadedFiles() {
  // Only what this task created, and only inside its folder: an unfinished
  // download is in its temporary files, a finished one in SavePath + Name.
  if ((data_.Flags & TaskMainData::kFileCreated) == 0 || basic_ == nullptr) return;
  // The guard runs again right before deleting: a path that would leave the folder yields nothing
  // here, and no file is touched.
  std::optional<std::u16string> base = tessary::platform::JoinInsideFolder(data_.SavePath, data_.Name);
  if (!base) {
    tessary::platform::LogCause("a forbidden P2sp task's files were kept: its name is not a safe file name");
    return;
  }
  if (basic_->GetStatusValue() == TS_Succeeded) {
    tessary::RemoveTaskFile(*base, 1);
  } else {
    tessary::DeleteP2spTempFiles(*base);
  }
}

// ---- The engine answer.

void CP2spTask::ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow* flow,
                                    const QZTaskIndex* index) {
  // Deleting the engine task below may drop every other reference.
  tessary::platform::ComPtr<CP2spTask> self(this);
  bool persistAfter = false;
  // info is read without a null test from here on, so a false return has to cover a null info as
  // well as a failed result.
  if (!BeginEngineAnswer(result, info, persistAfter)) return;
  if (flow != nullptr && extra_ != nullptr) extra_->UpdateFlowStatistics(flow);
  // Read before anything is applied: the transition at the end needs the status the task had when
  // the answer arrived.
  const uint32_t current = basic_->GetStatusValue();
  P2spStatusMasks masks;
  // Of the whole task (file index -1).
  if (extra_ != nullptr && extra_->SetFreeDcdnStatus(-1, info->freeDcdnStatus) != 0) {
    masks.detail |= kDetailFreeDcdnStatus;
  }
  uint32_t newStatus = TS_Unknown;
  bool forbiddenFailure = false;
  // On false nothing further is taken from the answer: sizes, hashes, name and status stay as they
  // are.
  if (!MapEngineStateToStatus(*this, info->state, newStatus, forbiddenFailure)) return;
  // The one answer that does not mark the file as created is a failure saying it never was.
  // RemoveDownloadedFiles deletes nothing without this flag.
  if (info->state != kEngineStateFailed || info->errorCode != kEngineErrorFileNotCreated) SetFileCreated(TRUE);
  // A failure that reports size 0 carries no usable figures; applying them could put zeros over
  // the progress already known.
  const bool sizesSkipped = newStatus == TS_Failed && info->fileSize == 0;
  if (!sizesSkipped) {
    // Saved before ApplyEngineSizesAndName overwrites the total, because ApplyStatusFigures needs
    // the difference between the two.
    const uint64_t oldTotalReceive = data_.TotalReceiveSize;
    ApplyEngineContentIds(info, index);
    ApplyEngineSizesAndName(*info, persistAfter);
    P2spStatusMasks figures = ApplyStatusFigures(*info, newStatus, oldTotalReceive);
    masks.detail |= figures.detail;
    masks.p2sp |= figures.p2sp;
  }
  // Set before the status transition, so the completion time is in place when the status becomes
  // finished.
  if (newStatus == TS_Succeeded) SetCompletionTimeNow();
  if (newStatus == TS_Failed) {
    // The figures were skipped, but an index with a non-zero cbSize can still bring hashes.
    if (sizesSkipped && index != nullptr && index->cbSize != 0) ApplyEngineContentIds(info, index);
    // A forbidden task keeps the code that says so.
    if (extra_ != nullptr) extra_->SetFailureErrorCode(forbiddenFailure ? TFEC_Forbidden : info->errorCode);
  }
  FireStatusMasks(masks);
  ApplyEngineStatusTransition(*this, current, newStatus);
  // IsActive is asked after the transition, so the answer that ends a run writes its final
  // counters. While the task stays active, only answers with persistAfter set are written.
  if (IsPersistent() && basic_ != nullptr && (persistAfter || !basic_->IsActive())) PersistTransferCounters(*this);
}

void CP2spTask::ApplyEngineSizesAndName(const QZTaskInfo& info, bool persistAfter) {
  SetTotalReceiveValidSizeField(info.verifiedReceived, FALSE);
  // Holds the time of the last change in received bytes. The test for 0 starts the clock on the
  // first answer, even if nothing has arrived yet.
  if (SetTotalReceiveSizeField(info.received, FALSE) || progressTick_ == 0) progressTick_ = ::GetTickCount();
  TakeEngineFileName(*this, EngineNameField(info.fileName), lastEngineFileName_);
  if (extra_ != nullptr) extra_->UpdateChannelReceiveSizes(info, persistAfter ? TRUE : FALSE);
}

P2spStatusMasks CP2spTask::ApplyStatusFigures(const QZTaskInfo& info, uint32_t newStatus, uint64_t oldTotalReceive) {
  P2spStatusMasks masks;
  CP2spTaskStatusDetail* detail = GetP2spStatusDetail();
  if (detail == nullptr) return masks;
  auto mark = [](bool changed, uint32_t& mask, uint32_t bit) { mask |= changed ? bit : 0; };
  uint64_t runSize = detail->ReceiveSize();
  // The view counts this run only, so it grows by the difference. With 100 in the run, a total
  // going from 500 to 560 gives 160; a total falling to 450 leaves 100, where a plain unsigned
  // subtraction would wrap.
  if (data_.TotalReceiveSize > oldTotalReceive) runSize += data_.TotalReceiveSize - oldTotalReceive;
  mark(detail->SetReceiveSize(runSize, false), masks.detail, kDetailReceiveSize);
  uint32_t speed = 0;
  if (newStatus == TS_Started) {
    // Until the first byte of the run arrives the base moves along with each answer, so the time
    // spent connecting does not lower the measured speed.
    if (detail->ReceiveSize() == 0) speedMeter_.SetBase(0, lastAnswerTick_);
    speedMeter_.AddSample(detail->ReceiveSize(), lastAnswerTick_);
    speed = speedMeter_.GetSpeed();
  } else {
    // Outside a running download the speed is 0 and the meter restarts from the present size, so
    // idle time does not count in the next measurement.
    speedMeter_.Reset(detail->ReceiveSize(), lastAnswerTick_);
  }
  // The start tick follows speed changes only: a new non-zero speed stamps the present time, and a
  // drop to 0 clears it.
  if (detail->SetDownloadSpeed(speed)) {
    masks.detail |= kDetailDownloadSpeed;
    SetDownloadStartTick(speed != 0 ? ::GetTickCount() : 0);
  }
  mark(detail->SetDownloadingPeriod(TaskElapsedSeconds(*this)), masks.detail, kDetailDownloadingPeriod);
  mark(detail->SetTotalReceiveValidSize(info.verifiedReceived, false), masks.detail, kDetailTotalReceiveValidSize);
  const uint64_t valid = data_.TotalReceiveValidSize;
  // Rounded up to whole seconds: size 1000 with 400 valid at speed 250 gives (600 + 249) / 250 =
  // 3. Speed 0 gives 0, and so does a size below the valid bytes, such as an unknown size of 0,
  // which would otherwise wrap.
  const uint64_t remaining = speed > 0 && info.fileSize >= valid ? (info.fileSize - valid + speed - 1) / speed : 0;
  mark(detail->SetRemainderPeriod(remaining), masks.detail, kDetailRemainingTime);
  mark(detail->SetDCDNQueryResult(static_cast<uint32_t>(info.dcdnQueryResult)), masks.detail,
       kDetailDcdnQueryResult);
  mark(detail->SetUsingResourceCount(info.commonP2sServerFirst), masks.p2sp, kP2spDetailUsingResourceCount);
  // The engine's server count serves as the total as well, so one change raises both bits.
  mark(detail->SetTotalResourceCount(info.commonP2sServerCount), masks.p2sp,
       kP2spDetailTotalResourceCount | kP2spDetailServerResourceCount);
  mark(detail->SetFileCreated((data_.Flags & TaskMainData::kFileCreated) != 0), masks.detail, kDetailFileCreated);
  mark(detail->SetResourceSize(data_.ResourceSize), masks.detail, kDetailResourceSize);
  mark(detail->SetTotalReceiveSize(info.received, false), masks.detail, kDetailTotalReceiveSize);
  mark(detail->SetOriginFileName(EngineNameField(info.originFileName)), masks.p2sp, kP2spDetailOriginFileName);
  // The category views sort and filter by these.
  ApplyEngineFigures(TaskEngineFigures{.receiveSize = detail->ReceiveSize(),
                                       .downloadSpeed = speed,
                                       .usingResourceCount = info.commonP2sServerFirst,
                                       .totalResourceCount = info.commonP2sServerCount,
                                       .remainderPeriod = remaining});
  return masks;
}

void CP2spTask::ApplyEngineContentIds(const QZTaskInfo* info, const QZTaskIndex* index) {
  // Without an index nothing is compared, and even the reported size is not taken.
  if (taskMgr_ == nullptr || basic_ == nullptr || info == nullptr || index == nullptr) return;
  CP2spTaskStatusDetail* detail = GetP2spStatusDetail();
  P2spStatusMasks masks;
  const tessary::CHash20 engineCid(index->cid, sizeof(index->cid));
  const tessary::CHash20 engineGcid(index->gcid, sizeof(index->gcid));
  const bool cidZero = tessary::IsZeroHash20(index->cid) != FALSE;
  const bool gcidZero = tessary::IsZeroHash20(index->gcid) != FALSE;
  const tessary::CHash20* cid = GetCidField();
  const tessary::CHash20* gcid = GetGcidField();
  // True when a known value contradicts the engine's. Zero on either side means unknown and is no
  // conflict: a known size of 700 against 0 is unchanged, against 800 it is changed.
  const bool changed = (data_.ResourceSize != 0 && info->fileSize != 0 && data_.ResourceSize != info->fileSize) ||
                       (cid != nullptr && !cidZero && *cid != engineCid) ||
                       (gcid != nullptr && !gcidZero && *gcid != engineGcid);
  auto verified = [&](uint32_t bit) {
    if (extra_ != nullptr && hooks_ != nullptr && hooks_->setPropertyVerified != nullptr) {
      hooks_->setPropertyVerified(*extra_, bit);
    }
  };
  // When a hash contradicts, the size is replaced even by 0, because the old one described other
  // content.
  if (info->fileSize != 0 || changed) {
    SetResourceSize(info->fileSize, TRUE);
    if (detail != nullptr && detail->SetResourceSize(data_.ResourceSize)) masks.detail |= kDetailResourceSize;
    verified(kVerifiedSize);
  }
  auto applyHash = [&](bool zero, const uint8_t* bytes, bool (CP2spTask::*set)(const uint8_t*), uint32_t flag,
                       uint32_t maskBit, uint32_t verifiedBit) {
    // An unknown hash leaves the task's own alone unless the content changed; then it clears the
    // old one. The result says whether the field changed, which decides if the hash is written to
    // storage.
    if (!changed && zero) return false;
    const bool fieldChanged = (this->*set)(zero ? nullptr : bytes);
    verified(verifiedBit);
    if (fieldChanged && detail != nullptr && detail->SetP2spFlag(flag, !zero)) masks.p2sp |= maskBit;
    return fieldChanged;
  };
  if (applyHash(cidZero, index->cid, &CP2spTask::SetCidField, CP2spTaskStatusDetail::kCidReceived,
                kP2spDetailCidReceived, kVerifiedCid)) {
    // A cleared hash is passed on as empty bytes, not as 20 zeros, so that storage doesn't take
    // zeros for an id.
    PersistTaskSetCommand<CSetTaskCidCommand>(*this, cidZero ? Bytes{} : Bytes{index->cid, 20});
  }
  if (applyHash(gcidZero, index->gcid, &CP2spTask::SetGcidField, CP2spTaskStatusDetail::kGcidReceived,
                kP2spDetailGcidReceived, kVerifiedGcid)) {
    PersistTaskSetCommand<CSetTaskGcidCommand>(*this, gcidZero ? Bytes{} : Bytes{index->gcid, 20});
  }
  // Asked after the engine's hash was applied, so the file is only hashed when a finished download
  // still has no content id. CP2spTaskCalculateCidCommand brings such an id back through
  // ApplyCalculatedCid.
  if (GetCidField() == nullptr && info->state == kEngineStateFinished && hooks_ != nullptr &&
      hooks_->calculateCid != nullptr) {
    hooks_->calculateCid(*this);
  }
  FireStatusMasks(masks);
}

}  // namespace QzTessary
