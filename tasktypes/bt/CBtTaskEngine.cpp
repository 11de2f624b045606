// The engine side of CBtTask: creating the engine task, the poll, the
// engine answer and the per-file sync.

#include <array>

#include "foundation/storage/IStorageTransaction.h"
#include "foundation/storage/StorageTransaction.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/TextConversion.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/engine/EngineRecordCopies.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "task/CTaskBasic.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "tasktypes/PostCreateTaskCommand.h"
#include "tasktypes/RunFigures.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tasktypes/StatusDetailMasks.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/bt/BtTorrentPaths.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/CBtTaskExtra.h"
#include "tasktypes/bt/CBtTaskStatusDetail.h"
#include "tasktypes/bt/CCreateBtTaskCommand.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// In an answer with state 8, this code makes UpdateFromEngineInfo pass FALSE to SetFileCreated;
// state 8 with another code, or state 3, passes TRUE.
constexpr uint32_t kEngineErrorNoFileCreated = 201;
// A UTF-8 text field of an engine record, read no further than the field.
template <size_t N>
std::u16string FieldText(const char (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return tessary::Utf8ToWideString(field, length);
}

// The sub-file records of an answer as the adapter's copy delivers them:
// entries at their own size, within the count limit. Anything else is no
// list, so nothing is read past what the engine handed over.
std::span<const QZBTSubFileInfo> SubFileRecords(const QZBTSubFileInfoList* files) {
  if (files == nullptr || files->count == 0 || files->entries == nullptr) return {};
  // The list is walked with the size of QZBTSubFileInfo as its stride, so a first entry of another
  // size would put entry 1 at the wrong bytes. A count equal to kMaxEngineListCount still passes.
  if (files->count > kMaxEngineListCount || files->entries[0].cbSize != sizeof(QZBTSubFileInfo)) return {};
  return {files->entries, files->count};
}

// Entry i of the extra list, when it exists and belongs to torrent index t.
const QZBTSubFileExtraInfo* ExtraEntry(const tagQZBTSubFileExtraInfoList* extra, size_t i, uint32_t t) {
  // A null result makes SyncFilesFromEngine leave the file's hashes and flow figures as they are.
  // The index check is needed because the two lists are matched by place i alone.
  if (extra == nullptr || extra->entries == nullptr || i >= extra->count) return nullptr;
  return extra->entries[i].fileIndex == t ? &extra->entries[i] : nullptr;
}

// The ended mark outranks the status: a record with ended set and status kBtSubFileComplete gives
// kBtFileEnded. A status without a case here becomes idle.
uint32_t NewFileStatus(const QZBTSubFileInfo& record) {
  if (record.ended != 0) return kBtFileEnded;
  if (record.status == kBtSubFileDownloading) return kBtFileDownloading;
  if (record.status == kBtSubFileComplete) return kBtFileComplete;
  return kBtFileIdle;
}

}  // namespace

// ---- Engine task.

HRESULT CBtTask::CreateEngineTask(int32_t& engineHandle) {
  // The handle is taken out of the caller's variable before anything can fail, so an error return
  // leaves kNoEngineTask there too. An adopted handle skips the file checks and the engine call
  // below.
  const int32_t adopted = std::exchange(engineHandle, kNoEngineTask);
  CBtTaskExtra* extra = GetBtExtra();
  if (extra == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
  if (adopted == kNoEngineTask) {
    // The engine reads the torrent from the task's copy of it.
    if (extra->GetSeedFileState() == CBtTaskExtra::kSeedFileCopyFailed || !tessary::FileExists(data_.SeedFile)) {
      // On a task that is not persistent, a setter result of 0 leads to writing the field
      // directly, so the reason is in place before the status turns to Failed.
      if (extra->SetFailureErrorCode(TFEC_SeedFileUnavailable) == 0 && !IsPersistent()) {
        extra->SetFailureErrorCodeField(TFEC_SeedFileUnavailable);
      }
      SetTaskStatus(TS_Failed);
      return KRN_E_SEED_FILE_UNAVAILABLE;
    }
    // With the selected files already complete there is nothing to download: the task turns to
    // Succeeded, and the returned code tells the caller that no engine task was made.
    if (extra->AreSelectedFilesComplete()) {
      SetTaskStatus(TS_Succeeded);
      SetCompletionTimeNow();
      return KRN_E_TASK_COMPLETED;
    }
    const std::string selection = BuildSelectionText();
    // The same text as last time keeps the restart count, which RestartForNewSelection holds
    // against its limit. The comparison has to come before engineSelection_ is overwritten, or the
    // two would never differ.
    if (selection != engineSelection_) selectionRestarts_ = 0;
    engineSelection_ = selection;
    uint32_t id = 0;
    AQDL_CreateBTTask(data_.SeedFile.c_str(), GetTargetDirectory().c_str(), selection.c_str(), &id);
    engineTaskId_ = static_cast<int32_t>(id);
  } else {
    engineTaskId_ = adopted;
  }
  HoldForEngineTask();
  return S_OK;
}

void CBtTask::OnEngineTaskReady() {
  CTask::OnEngineTaskReady();
  // The meter starts again from 0 at the current tick, so the new engine task's speed is not
  // measured against an earlier run.
  speedMeter_.Reset(0, ::GetTickCount());
}

BOOL CBtTask::CreateStorageRecord() { return PostCreateTaskCommand<CCreateBtTaskCommand>(*this); }

void CBtTask::ResetForReDownload() {
  CTask::ResetForReDownload();
  // Zero stands for no seeding period, and StopSeedingWhenDue then leaves the task alone.
  seedingStartTick_ = 0;
}

// ---- The poll.

void CBtTask::StopSeedingWhenDue() {
  if (basic_ == nullptr || basic_->GetStatusValue() != TS_Seeding || seedingStartTick_ == 0 || taskMgr_ == nullptr) {
    return;
  }
  // Unsigned 32-bit ticks: the difference survives a wrap of the count.
  const uint32_t elapsedSeconds = (::GetTickCount() - seedingStartTick_) / 1000;
  // Whole seconds are compared, and equality goes on seeding: with a period of 60, 60999 ms gives
  // 60 and stays, 61000 ms gives 61 and stops.
  if (elapsedSeconds <= taskMgr_->GetScheduledSeedingPeriod()) return;
  StopUpload();
  seedingStartTick_ = 0;
  SetTaskStatus(TS_Succeeded);
}

void CBtTask::QueryEngineInfo(BOOL persistAfter) {
  // Comes before the engine task test because a task that went on to seeding has had its engine
  // task deleted; behind that test its scheduled stop would not be reached.
  StopSeedingWhenDue();
  if (!HasEngineTask() || destroying_) return;
  // This sets the wish and never clears it, so a later poll with FALSE cannot cancel it.
  // UpdateFromEngineInfo takes it with the next answer it accepts.
  if (persistAfter) persistAfterAnswer_ = true;
  AddRef();  // given back by the callback
  AQDL_QueryBTTaskInfo(static_cast<uint32_t>(engineTaskId_), &CBtTask::OnQueryBTTaskInfoResult, this);
}

int CBtTask::OnQueryBTTaskInfoResult(uint32_t, int result, uint32_t skipped, const QZTaskInfo* info,
                                     const QZBTSubFileInfoList* files, const tagQZBTSubFileExtraInfoList* extra,
                                     void* user) {
  auto* task = static_cast<CBtTask*>(user);
  // A skipped query leaves the task and persistAfterAnswer_ as they were, but the reference taken
  // by QueryEngineInfo still has to go back.
  if (skipped == 0) task->UpdateFromEngineInfo(result, info, files, extra);
  // This may be the last reference, so the task must not be touched afterwards.
  task->Release();
  return 0;
}

// ---- The engine answer.

bool CBtTask::RestartForNewSelection() {
  // True tells UpdateFromEngineInfo to return at once, as the task was restarted, has failed or
  // has no basic part. False lets it carry on with Stopped as the target.
  if (basic_ == nullptr) return true;
  if (basic_->GetStatusValue() == TS_StartPending) SetTaskStatus(TS_Started);
  const uint32_t status = basic_->GetStatusValue();
  if (status == TS_StartWaiting || status == TS_StopPending) return false;  // the target stays Stopped
  // The engine finished the very selection it was made with, yet the
  // task's files are not complete: restarting with it again would loop.
  if (BuildSelectionText() == engineSelection_ && ++selectionRestarts_ > kMaxSelectionRestarts) {
    selectionRestarts_ = 0;
    if (CBtTaskExtra* extra = GetBtExtra()) extra->SetFailureErrorCode(TFEC_BtSelectionRejected);
    DeleteInEngine();
    SetTaskStatus(TS_Failed);
    tessary::platform::LogCause("the engine keeps finishing a Bt task without its selected files: the task fails");
    return true;
  }
  SetTaskStatus(TS_StopPending);
  SetTaskStatus(TS_Stopped);
  // The old engine task goes before the start, and kNoEngineTask gives StartTask nothing to adopt,
  // so the new run is not tied to the old selection.
  DeleteInEngine();
  basic_->StartTask(FALSE, nullptr, 0, kNoEngineTask);
  return true;
}

// The files are synced first because states 5 and 7 are judged by the file statuses. The figures
// and their events follow, and the status transition comes after them.
void CBtTask::UpdateFromEngineInfo(int result, const QZTaskInfo* info, const QZBTSubFileInfoList* files,
                                   const tagQZBTSubFileExtraInfoList* extraList) {
  if (taskMgr_ == nullptr || basic_ == nullptr || !HasEngineTask()) return;
  const uint32_t status = basic_->GetStatusValue();
  // A late answer for a finished or seeding task is dropped here, before persistAfterAnswer_ is
  // taken, so it cannot pull the task back to an earlier status.
  if (status == TS_Succeeded || status == TS_Seeding) return;
  // Deleting the engine task below may drop every other reference.
  tessary::platform::ComPtr<CBtTask> self(this);
  const bool persistAll = std::exchange(persistAfterAnswer_, false);
  lastAnswerTick_ = ::GetTickCount();
  CBtTaskExtra* extra = GetBtExtra();
  if (result != 0 || info == nullptr) {
    // A refused query does not count as an answer: the tick just set goes back to 0 before the
    // failure is handled.
    lastAnswerTick_ = 0;
    FailOnRefusedEngineQuery(*this, result);
    return;
  }
  SyncFilesFromEngine(persistAll, files, extraList);
  uint32_t target = TS_Unknown;
  switch (info->state) {
    case 3:
    case 4:
    case 6:
    case 9:
      target = TS_Started;
      break;
    case 5:
      // A selected file that is still downloading keeps the present status. Once the target is
      // Stopped, the forbidden flag turns it into a failure.
      target = extra == nullptr || extra->IsNoSelectedFileDownloading() ? TS_Stopped : basic_->GetStatusValue();
      if (target == TS_Stopped && extra != nullptr && extra->IsForbiddenFlagSet()) {
        target = TS_Failed;
        extra->SetFailureErrorCode(TFEC_Forbidden);
      }
      break;
    case 7:
      // The engine's finish is measured against the files selected now, which can differ from the
      // selection the engine task was made with.
      if (extra != nullptr && extra->AreSelectedFilesComplete()) {
        target = TS_Succeeded;
      } else if (RestartForNewSelection()) {
        return;
      } else {
        target = TS_Stopped;
      }
      break;
    case 8:
      target = TS_Failed;
      break;
    default:
      return;  // 0 to 2 and unknown states: the files only
  }
  SetFileCreated(!(info->state == 8 && info->errorCode == kEngineErrorNoFileCreated) ? TRUE : FALSE);
  uint32_t detailMask = 0, btMask = 0;
  // A failure that reports a file size of 0 leaves the figures from before in place.
  if (!(target == TS_Failed && info->fileSize == 0) && extra != nullptr) {
    SetResourceSizeField(extra->GetSelectedFileSize(), FALSE);
    SetTotalReceiveValidSizeField(info->verifiedReceived, FALSE);
    // Read before the new total goes in, because UpdateRunFigures needs the figure from before
    // this answer.
    const uint64_t oldTotalReceive = data_.TotalReceiveSize;
    if (SetTotalReceiveSizeField(info->received, FALSE) || progressTick_ == 0) progressTick_ = ::GetTickCount();
    extra->UpdateChannelReceiveSizes(*info, persistAll ? TRUE : FALSE);
    if (CBtTaskStatusDetail* detail = GetBtStatusDetail()) {
      auto mark = [](bool changed, uint32_t& mask, uint32_t bit) { mask |= changed ? bit : 0; };
      const RunFigures run = UpdateRunFigures(*this, *detail, speedMeter_, target == TS_Started, oldTotalReceive,
                                              lastAnswerTick_, detailMask);
      const uint32_t speed = run.speed;
      mark(detail->SetTotalReceiveValidSize(extra->GetSelectedValidReceivedSize(), true), detailMask,
           kDetailTotalReceiveValidSize);
      // Rounds up: 1000 bytes left at 300 per second is (1000 + 299) / 300 = 4 seconds. The size
      // test also keeps the unsigned subtraction from wrapping when more was received than the
      // resource holds.
      const uint64_t remaining = speed != 0 && data_.TotalReceiveValidSize < data_.ResourceSize
                                     ? (data_.ResourceSize - data_.TotalReceiveValidSize + speed - 1) / speed
                                     : 0;
      mark(detail->SetRemainderPeriod(remaining), detailMask, kDetailRemainingTime);
      mark(detail->SetFileCreated((data_.Flags & TaskMainData::kFileCreated) != 0), detailMask, kDetailFileCreated);
      mark(detail->SetResourceSize(extra->GetSelectedFileSize()), detailMask, kDetailResourceSize);
      mark(detail->SetTotalReceiveSize(info->received, false), detailMask, kDetailTotalReceiveSize);
      mark(detail->SetDCDNQueryResult(static_cast<uint32_t>(info->dcdnQueryResult)), detailMask,
           kDetailDcdnQueryResult);
      btMask = detail->SetBtFigures(info->commonP2sServerFirst, info->commonP2sServerCount);
      CTaskWorldFirers& firers = taskMgr_->GetFirers();
      // The events wait until the whole detail is filled, so a listener that reads it back sees
      // figures from one answer. A zero mask fires nothing.
      if (detailMask != 0) firers.statusDetail.FireStatusDetailChanged(detail->AsStatusDetailInterface(), detailMask);
      if (btMask != 0) firers.btStatusDetail.FireStatusDetailChanged(static_cast<IBtTaskStatusDetail*>(detail), btMask);
      // The category views hear what changed from these figures.
      ApplyEngineFigures(TaskEngineFigures{.receiveSize = run.receiveSize,
                                           .downloadSpeed = speed,
                                           .usingResourceCount = info->commonP2sServerFirst,
                                           .totalResourceCount = info->commonP2sServerCount,
                                           .remainderPeriod = remaining});
    }
  }
  if (target == TS_Succeeded) {
    // A finished download always goes on seeding, until the scheduled stop.
    SetCompletionTimeNow();
    // StopSeedingWhenDue measures the seeding period from this tick.
    seedingStartTick_ = ::GetTickCount();
    StartUpload();
    target = TS_Seeding;
  }
  // The state 8 test keeps TFEC_Forbidden, set under state 5, from being replaced by the engine's
  // error code.
  if (target == TS_Failed && extra != nullptr && info->state == 8) extra->SetFailureErrorCode(info->errorCode);
  // A seeding task has no engine task: the download it ran is over.
  if (target == TS_Seeding) DeleteInEngine();
  ApplyEngineStatusTransition(*this, basic_->GetStatusValue(), target);
  if (basic_ == nullptr || (extra_ != nullptr && !IsPersistent())) return;
  // An active task saves its counters on request; one that is no longer active saves them with
  // this answer.
  if (persistAll || !basic_->IsActive()) PersistTransferCounters(*this);
}

// ---- The per-file sync.

uint32_t CBtTask::SyncFilesFromEngine(bool persistAll, const QZBTSubFileInfoList* files,
                                      const tagQZBTSubFileExtraInfoList* extraList) {
  if (files == nullptr) return 0;
  CBtTaskExtra* extra = GetBtExtra();
  if (extra == nullptr) return 1;
  const bool stored = IsPersistent() && basic_ != nullptr && taskMgr_ != nullptr;
  // Every command of this answer commits together.
  tessary::platform::ComPtr<IStorageTransaction> transaction;
  CTaskMgrDriver* driver = taskMgr_ != nullptr ? taskMgr_->GetDriver() : nullptr;
  // If no transaction can be made, the commands below are still posted, just not grouped.
  if (stored && driver != nullptr &&
      SUCCEEDED(CStorageTransaction::CreateInstance(driver->GetCommandMgr(), driver->GetStorageStatementMgr(),
                                                    transaction.Out()))) {
    transaction->Begin();
  }
  // Indexed by the file status itself, so the values NewFileStatus returns have to stay below 5.
  std::array<std::vector<int32_t>, 5> byStatus;
  std::vector<uint32_t> receivedToPersist;
  uint32_t hint = 0;
  const std::span<const QZBTSubFileInfo> records = SubFileRecords(files);
  for (size_t i = 0; i < records.size(); ++i) {
    const QZBTSubFileInfo& record = records[i];
    // hint carries the place after the last match into the next lookup: a match at 6 makes it 7. A
    // record whose index the task does not know is passed over.
    const int32_t found = FindFileByPrimitiveIndex(record.fileIndex, hint, hint);
    if (found < 0) continue;
    const auto position = static_cast<uint32_t>(found);
    hint = position + 1;
    CBtFile* file = extra->GetFileAt(position, false);
    if (file == nullptr || !IsFileSelected(position)) continue;
    // A complete file is not read again until ClearEngineData drops its synced mark; after that
    // the next answer goes through in full.
    if (file->GetStatusField() == kBtFileComplete && file->IsSynced()) continue;
    if (const QZBTSubFileExtraInfo* entry = ExtraEntry(extraList, i, record.fileIndex)) {
      extra->UpdateFileHashesFromEngine(position, entry->index);
      if (CBtTaskFileOperator* fileOperator = file->EnsureFileOperator())
        fileOperator->UpdateFlowStatistics(entry->flow);
    }
    extra->SetFreeDcdnStatus(static_cast<int32_t>(position), record.freeDcdnStatus);
    const uint32_t status = NewFileStatus(record);
    const bool statusChanged = file->SetStatusField(status);
    file->MarkSynced();
    // The engine's names become paths below the task's folder: a name the
    // path guard refuses is not taken.
    const std::u16string path = FieldText(record.relativePath);
    const std::u16string name = FieldText(record.fileName);
    // The guard and the file both get the folder with a closing slash: "disc/one" becomes
    // "disc/one/". An empty path stays empty and is not taken.
    const std::u16string folder = path.empty() || path.back() == u'/' ? path : path + u'/';
    bool pathChanged = false, nameChanged = false;
    if (!path.empty() && IsSafeTorrentFolder(folder)) pathChanged = file->SetFilePathField(folder);
    if (!name.empty() && tessary::platform::IsSafeEntryName(name)) nameChanged = file->SetFileNameField(name);
    // A size of 0 counts as not reported and leaves the known size alone.
    const bool sizeChanged = record.fileSize != 0 && file->SetFileSizeField(record.fileSize);
    // The received size only grows here: with 500 held, a report of 300 changes nothing.
    const bool receivedChanged =
        record.received > file->GetReceivedSizeField() && file->SetReceivedSizeField(record.received);
    // Storage commands name a file by its torrent index, while the calls on the extra take its
    // position.
    const auto torrentIndex = static_cast<int32_t>(record.fileIndex);
    if (stored) {
      if (sizeChanged) {
        PostTaskSetCommand<CSetBtTaskFileSizeCommand>(*this, torrentIndex, static_cast<int64_t>(record.fileSize));
      }
      if (pathChanged)
        PostTaskSetCommand<CSetBtTaskFilePathCommand>(*this, torrentIndex, Text{file->GetFilePathField()});
      if (nameChanged)
        PostTaskSetCommand<CSetBtTaskFileNameCommand>(*this, torrentIndex, Text{file->GetFileNameField()});
      if (statusChanged) {
        // Files that reach the same status share one command: 2, 5 and 9 completing in one answer
        // need one command, not three.
        byStatus[status].push_back(torrentIndex);
        // A file that starts downloading waits for a full save; a change to another status saves
        // its received size with this answer.
        if (status != kBtFileDownloading) receivedToPersist.push_back(position);
      }
    }
    if (extra->IsFileTracking()) {
      if (receivedChanged) extra->FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireReceiveValidSizeChanged);
      if (statusChanged) extra->FireFileEvent(position, &QzGlobal::CBtFileEventFirer::FireStatusChanged);
    }
  }
  if (stored) {
    for (uint32_t status = 0; status < byStatus.size(); ++status) {
      if (byStatus[status].empty()) continue;
      PostTaskSetCommand<CSetBtTaskFileStatusCommand>(*this, static_cast<int32_t>(status),
                                                      std::span<const int32_t>(byStatus[status]));
    }
    QzGlobal::CCommandMgr* commands = taskMgr_->GetCommandMgr();
    // A full save covers all file slots, including unselected files and those this answer did not
    // mention.
    if (persistAll || !basic_->IsActive()) {
      for (uint32_t position = 0; position < extra->GetFileSlotCount(); ++position) {
        if (CBtFile* file = extra->GetFileAt(position, false)) file->PersistReceivedSize(commands);
      }
    } else {
      // These positions passed the null test in the loop above, so their file objects exist.
      for (uint32_t position : receivedToPersist) extra->GetFileAt(position, false)->PersistReceivedSize(commands);
    }
  }
  // Released here: the transaction commits.
  return 1;
}

}  // namespace QzTessary
