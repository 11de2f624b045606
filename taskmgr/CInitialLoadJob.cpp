#include "taskmgr/CInitialLoadJob.h"

#include "category/CCategoryMgr.h"
#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"
#include "taskmgr/CLoadStatements.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

namespace {

// P2sp, Bt, Emule, Group and Magnet: the types that have task rows.
bool IsRestorableType(int32_t type) { return type > 0 && TaskRowKind(static_cast<uint32_t>(type)) != kLoadKindNone; }

// Nothing runs before the load, so a task stored mid-transition counts as
// stopped, and a seeding one as finished.
uint32_t NormaliseStoredStatus(uint32_t stored) {
  switch (stored) {
    case TS_Unknown:
    case TS_StandBy:
    case TS_Succeeded:
    case TS_Failed:
      return stored;
    case TS_Seeding:
      return TS_Succeeded;
    default:
      return TS_Stopped;
  }
}

}  // namespace

void RestoreStoredBasicFields(CTaskBasic& task, uint32_t type, uint32_t status, int64_t recycleTime, bool userRead,
                              bool playable) {
  task.SetTypeField(static_cast<uint8_t>(type));
  task.SetStatusField(NormaliseStoredStatus(status));
  task.SetInRecycleFlag(recycleTime != 0 && recycleTime != -1 ? TRUE : FALSE);
  task.SetBackgroundFlag(recycleTime == -1 ? TRUE : FALSE);
  task.SetUserReadFlag(userRead ? TRUE : FALSE);
  task.SetPlayableFlag(playable ? TRUE : FALSE);
}

CInitialLoadJob::CInitialLoadJob(CTaskMgr* taskMgr, Rows rows,
                                 tessary::platform::ComPtr<ITaskMgrLoadInitiallyCallback> callback, ULONG cookie,
                                 HRESULT result)
    : taskMgr_(taskMgr), rows_(std::move(rows)), callback_(std::move(callback)), cookie_(cookie), result_(result) {
  taskMgr_->GetTaskCache().ReserveFor(rows_.size());
}

bool CInitialLoadJob::Step() {
  if (next_ == rows_.size()) return false;
  RestoreTask(rows_[next_++]);
  return next_ < rows_.size();
}

void CInitialLoadJob::RestoreTask(const StoredTaskBasicRow& row) {
  if (!IsRestorableType(row.type)) return;
  // A task made while the kernel ran keeps its place.
  if (taskMgr_->GetTaskCache().FindTask(row.taskId) != nullptr) return;
  tessary::platform::ComPtr<CTaskBasic> task;
  if (FAILED(CTaskBasic::Create(task))) return;
  task->SetTaskId(row.taskId);
  RestoreStoredBasicFields(*task, static_cast<uint32_t>(row.type), row.status, row.recycleTime, row.userRead,
                           row.playable);
  task->SetTagValueField(task->GetTagValueField() | row.tagValue);
  if (!taskMgr_->RegisterTask(task.Get())) return;
  // Registered first, so a row whose id is taken never reaches a category.
  if (CCategoryMgr* categoryMgr = taskMgr_->GetCategoryMgr()) categoryMgr->OnTaskLoaded(row.categoryId, task.Get());
  taskMgr_->GetTaskBasicEventFirer().FireInitialized(task.Get());
  if (callback_ && taskMgr_->CanOpenTask(*task)) callback_->ItemLoaded(taskMgr_, cookie_, task.Get());
}

void CInitialLoadJob::Finish() {
  if (callback_) callback_->Complete(taskMgr_, result_, cookie_);
  taskMgr_->OnInitialLoadFinished();
}

}  // namespace QzTessary
