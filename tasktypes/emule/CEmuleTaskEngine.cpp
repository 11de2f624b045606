// The engine side of CEmuleTask: creating the engine task and the engine
// answer.

#include "foundation/command/CommandMgr.h"
#include "foundation/util/CHash20.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/com/ComObject.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/PostCreateTaskCommand.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tasktypes/StatusDetailMasks.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/emule/CCreateEmuleTaskCommand.h"
#include "tasktypes/emule/CEmuleTask.h"
#include "tasktypes/emule/CEmuleTaskExtra.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// Bits of the full object's property-verified word.
constexpr uint32_t kVerifiedCid = 0;
// These are bit positions, not masks. SetPendingBit shifts 1 by them, so position 1 sets the value
// 2 in the word, and IsPropertyVerify takes the same positions as property numbers.
constexpr uint32_t kVerifiedGcid = 1;

// Adds the bit on a change and never takes one away, so marks from several steps of one answer
// gather in the same mask.
void Mark(bool changed, uint32_t& mask, uint32_t bit) { mask |= changed ? bit : 0; }

}  // namespace

HRESULT CEmuleTask::CreateStatusDetail(tessary::platform::ComPtr<ITaskStatusDetail>& detail) {
  return tessary::platform::ComObject<CEmuleTaskStatusDetail>::CreateInterface(IID_ITaskStatusDetail,
                                                                              detail.OutVoid());
}

// The hash flags are worked out from the record's presence bits, so this can also clear them.
// TakeEngineContentIds, by contrast, only sets them.
void CEmuleTask::UpdateStatusDetail() {
  CTask::UpdateStatusDetail();
  if (CEmuleTaskStatusDetail* detail = GetEmuleStatusDetail()) {
    detail->SetEmuleFlag(CEmuleTaskStatusDetail::kCidReceived, GetCidField() != nullptr);
    detail->SetEmuleFlag(CEmuleTaskStatusDetail::kGcidReceived, GetGcidField() != nullptr);
  }
}

void CEmuleTask::FireStatusMasks(uint32_t detailMask, uint32_t emuleMask) {
  CEmuleTaskStatusDetail* detail = GetEmuleStatusDetail();
  // Without a detail or a task manager there is no one to tell, and the masks are dropped. The
  // values themselves are stored already.
  if (detail == nullptr || taskMgr_ == nullptr) return;
  CTaskWorldFirers& firers = taskMgr_->GetFirers();
  if (detailMask != 0) {
    firers.statusDetail.FireStatusDetailChanged(detail->AsStatusDetailInterface(), static_cast<LONG>(detailMask));
  }
  if (emuleMask != 0) {
    firers.emuleStatusDetail.FireStatusDetailChanged(static_cast<IEmuleTaskStatusDetail*>(detail), emuleMask);
  }
}

// ---- Engine task.

HRESULT CEmuleTask::CreateEngineTask(int32_t& engineHandle) {
  // An Emule task never adopts an engine task that exists already.
  engineHandle = kNoEngineTask;
  // Tested before the engine is called: the full object is referenced below for as long as the
  // engine task lives, so failing later would leave an engine task behind.
  if (extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  engineTaskId_ = kNoEngineTask;
  uint32_t id = 0;
  AQDL_CreateEmuleTask(GetPlainEd2kUrl().c_str(), data_.SavePath.c_str(), data_.Name.c_str(), &id);
  engineTaskId_ = static_cast<int32_t>(id);
  EnsureStatusDetail();
  // Given back by DeleteInEngine.
  AddRef();
  extra_->AddRef();
  return S_OK;
}

BOOL CEmuleTask::CreateStorageRecord() { return PostCreateTaskCommand<CCreateEmuleTaskCommand>(*this); }

// ---- The engine answer.

void CEmuleTask::ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow* flow,
                                     const QZTaskIndex* index) {
  // Deleting the engine task below may drop every other reference.
  tessary::platform::ComPtr<CEmuleTask> self(this);
  bool persistAfter = false;
  // The code below reads info without a null test, so a true answer here has to mean that info is
  // present.
  if (!BeginEngineAnswer(result, info, persistAfter)) return;
  if (flow != nullptr && extra_ != nullptr) extra_->UpdateFlowStatistics(flow);
  // Read before anything is applied: the transition at the end needs the status the task had when
  // the answer came in.
  const uint32_t current = basic_->GetStatusValue();
  uint32_t detailMask = 0;
  uint32_t emuleMask = 0;
  // Of the whole task (file index -1).
  if (extra_ != nullptr && extra_->SetFreeDcdnStatus(-1, info->freeDcdnStatus) != 0) {
    detailMask |= kDetailFreeDcdnStatus;
  }
  uint32_t newStatus = TS_Unknown;
  bool forbiddenFailure = false;
  // A state without a matching status ends the answer here, with sizes and status left alone. A
  // DCDN change noted above is still announced.
  if (!MapEngineStateToStatus(*this, info->state, newStatus, forbiddenFailure)) {
    FireStatusMasks(detailMask, 0);
    return;
  }
  const bool noFile = info->state == kEngineStateFailed && info->errorCode == kEngineErrorFileNotCreated;
  SetFileCreated(noFile ? FALSE : TRUE);
  // A failed answer with file size 0 is taken to carry no figures. Without this test its zeros
  // would replace the counters: a task that had received 4000 bytes would drop to 0 just because
  // it failed.
  const bool sizesSkipped = newStatus == TS_Failed && info->fileSize == 0;
  if (!sizesSkipped) {
    // Must be read before ApplyEngineSizesAndName overwrites the total, since the growth of this
    // run is the difference between the two.
    const uint64_t oldTotalReceive = data_.TotalReceiveSize;
    ApplyEngineSizesAndName(*info, index, persistAfter);
    ApplyStatusFigures(*info, newStatus, oldTotalReceive, detailMask, emuleMask);
  }
  if (newStatus == TS_Succeeded) SetCompletionTimeNow();
  if (newStatus == TS_Failed) {
    // This is the only chance to take the hashes when the sizes were skipped. When they were not,
    // the hashes are known by now, and the second pass stores and announces nothing.
    if (index != nullptr && index->cbSize != 0) ApplyEngineContentIds(index);
    // A forbidden task keeps the code that says so.
    if (extra_ != nullptr) extra_->SetFailureErrorCode(forbiddenFailure ? TFEC_Forbidden : info->errorCode);
  }
  // Listeners get the figures of this answer before the status changes.
  FireStatusMasks(detailMask, emuleMask);
  ApplyEngineStatusTransition(*this, current, newStatus);
  // IsActive is asked after the transition, so an answer that ends the run writes the final
  // counters even when persistAfter is false.
  if (IsPersistent() && basic_ != nullptr && (persistAfter || !basic_->IsActive())) PersistTransferCounters(*this);
}

void CEmuleTask::ApplyEngineSizesAndName(const QZTaskInfo& info, const QZTaskIndex* index, bool persistAfter) {
  // An early answer that does not know the size yet keeps the link's.
  if (info.fileSize != 0) SetResourceSize(info.fileSize, TRUE);
  ApplyEngineContentIds(index);
  SetTotalReceiveValidSizeField(info.verifiedReceived, FALSE);
  // The tick moves only when the received total changes, which makes it the time of the last
  // progress. Zero means none was noted yet, so the first answer starts the clock even without new
  // bytes.
  if (SetTotalReceiveSizeField(info.received, FALSE) || progressTick_ == 0) progressTick_ = ::GetTickCount();
  TakeEngineFileName(*this, EngineNameField(info.fileName), lastEngineFileName_);
  if (extra_ != nullptr) extra_->UpdateChannelReceiveSizes(info, persistAfter ? TRUE : FALSE);
}

// Runs after ApplyEngineSizesAndName, which has already put the new totals into data_; the old
// total is therefore passed in. Without a status detail nothing is worked out, and the category
// views get no figures either.
void CEmuleTask::ApplyStatusFigures(const QZTaskInfo& info, uint32_t newStatus, uint64_t oldTotalReceive,
                                    uint32_t& detailMask, uint32_t& emuleMask) {
  CEmuleTaskStatusDetail* detail = GetEmuleStatusDetail();
  if (detail == nullptr) return;
  uint64_t runSize = detail->ReceiveSize();
  // The run's size grows by what the total gained. With a total going from 1000 to 1500, a run of
  // 200 becomes 700. A total that falls adds nothing; the test also keeps the unsigned subtraction
  // from wrapping.
  if (info.received > oldTotalReceive) runSize += info.received - oldTotalReceive;
  uint32_t speed = 0;
  if (newStatus == TS_Started) {
    // While the run has received nothing, the base moves along with each answer, so time spent
    // waiting for the first bytes does not pull the speed down.
    if (detail->ReceiveSize() == 0) speedMeter_.SetBase(0, lastAnswerTick_);
    speedMeter_.AddSample(runSize, lastAnswerTick_);
    speed = speedMeter_.GetSpeed();
  } else {
    // Outside TS_Started the speed stays 0. The meter restarts at the current run size, so bytes
    // from before a pause do not count as speed afterwards.
    speedMeter_.Reset(runSize, lastAnswerTick_);
    if (CTaskChannelInfo* channels = extra_ != nullptr ? extra_->GetChannelInfoObject() : nullptr) {
      channels->ResetSpeeds();
    }
  }
  if (detail->SetDownloadSpeed(speed)) {
    detailMask |= kDetailDownloadSpeed;
    SetDownloadStartTick(speed != 0 ? ::GetTickCount() : 0);
  }
  Mark(detail->SetReceiveSize(runSize, false), detailMask, kDetailReceiveSize);
  // A finished download's period was closed with its last run.
  if (newStatus != TS_Succeeded) {
    Mark(detail->SetDownloadingPeriod(TaskElapsedSeconds(*this)), detailMask, kDetailDownloadingPeriod);
  }
  Mark(detail->SetTotalReceiveValidSize(info.verifiedReceived, false), detailMask, kDetailTotalReceiveValidSize);
  const uint64_t size = data_.ResourceSize;
  const uint64_t valid = data_.TotalReceiveValidSize;
  // Rounded up, so a rest smaller than one step still counts. Size 1000, valid 400 and speed 250
  // give (600 + 249) / 250 = 3. The tests in front prevent a division by zero and an unsigned wrap
  // when the valid size reaches or passes the file size.
  const uint64_t remaining = speed == 0 || valid >= size ? 0 : (size - valid + speed - 1) / speed;
  Mark(detail->SetRemainderPeriod(remaining), detailMask, kDetailRemainingTime);
  Mark(detail->SetFileCreated((data_.Flags & TaskMainData::kFileCreated) != 0), detailMask, kDetailFileCreated);
  // Taken from the record and not from info, so the size from the link is shown while the engine
  // still reports 0.
  Mark(detail->SetResourceSize(data_.ResourceSize), detailMask, kDetailResourceSize);
  Mark(detail->SetDCDNQueryResult(static_cast<uint32_t>(info.dcdnQueryResult)), detailMask, kDetailDcdnQueryResult);
  // The whole speed is also reported as the P2SP speed. It is the one figure here that goes into
  // emuleMask and so out through the Emule event.
  Mark(detail->SetP2spDownloadSpeed(speed), emuleMask, kEmuleDetailP2spDownloadSpeed);
  Mark(detail->SetTotalReceiveSize(info.received, false), detailMask, kDetailTotalReceiveSize);
  // The category views sort and filter by these.
  ApplyEngineFigures(
      TaskEngineFigures{.receiveSize = runSize, .downloadSpeed = speed, .remainderPeriod = remaining});
}

void CEmuleTask::ApplyEngineContentIds(const QZTaskIndex* index) {
  if (taskMgr_ == nullptr || index == nullptr) return;
  const uint32_t stored = TakeEngineContentIds(*index);
  // Hash changes are announced at once, ahead of the figures that ApplyEngineTaskInfo gathers from
  // the same answer.
  FireStatusMasks(0, stored);
}

// Returns bits only for hashes stored by this call, so a hash that was known before causes no
// event.
uint32_t CEmuleTask::TakeEngineContentIds(const QZTaskIndex& index) {
  CEmuleTaskStatusDetail* detail = GetEmuleStatusDetail();
  uint32_t mask = 0;
  auto take = [&](const uint8_t* engine, const tessary::CHash20* known, bool (CEmuleTask::*set)(const uint8_t*),
                  uint32_t maskBit, uint32_t detailFlag, uint32_t verifiedBit, auto persist) {
    // An all-zero hash means that the engine has none to report yet. Storing it would set the
    // presence bit and block the real one for good.
    if (tessary::IsZeroHash20(engine)) return;
    // The first hash the engine reports is kept for good.
    if (known == nullptr && (this->*set)(engine)) {
      mask |= maskBit;
      persist(Bytes{engine, 20});
    }
    // Reached for a known hash too, for example one loaded from storage: the engine's report sets
    // the received and verified marks again, though nothing is stored or announced.
    if (detail != nullptr) detail->SetEmuleFlag(detailFlag, true);
    if (extra_ != nullptr) extra_->SetPendingBit(verifiedBit, TRUE);
  };
  take(index.cid, GetCidField(), &CEmuleTask::SetCidField, kEmuleDetailCidReceived,
       CEmuleTaskStatusDetail::kCidReceived, kVerifiedCid,
       [this](Bytes cid) { PersistTaskSetCommand<CSetTaskCidCommand>(*this, cid); });
  take(index.gcid, GetGcidField(), &CEmuleTask::SetGcidField, kEmuleDetailGcidReceived,
       CEmuleTaskStatusDetail::kGcidReceived, kVerifiedGcid,
       [this](Bytes gcid) { PersistTaskSetCommand<CSetTaskGcidCommand>(*this, gcid); });
  return mask;
}

}  // namespace QzTessary
