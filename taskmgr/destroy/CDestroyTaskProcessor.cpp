/*
 * Holds what the removers of the task types share: reading the save folder and name, checking
 * paths, and taking the task out of the manager. The path values arrive either from the loaded
 * main object or from a storage row, and must be there before RemoveFiles asks for the safe
 * folder. SafeSaveFolder and JoinSafely then answer nothing for a path they refuse.
 * DetachFromTaskMgr stands apart from the files and needs no path.
 */
#include "taskmgr/destroy/CDestroyTaskProcessor.h"

#include "foundation/storage/StorageValueVector.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CSubTaskGroup.h"
#include "task/CTask.h"
#include "task/CTaskExtra.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/destroy/CollectSubTasks.h"

namespace QzTessary {

namespace {

std::u16string WithoutTrailingSeparators(const std::u16string& path) {
  // "/home/dl//" becomes "/home/dl", while "/" becomes empty and is then refused as a save folder.
  const size_t last = path.find_last_not_of(u"\\/");
  return last == std::u16string::npos ? std::u16string{} : path.substr(0, last + 1);
}

}  // namespace

CDestroyTaskProcessor::CDestroyTaskProcessor(CTaskBasic* task) : task_(task), status_(task->GetStatusValue()) {}

CDestroyTaskProcessor::~CDestroyTaskProcessor() = default;

BOOL CDestroyTaskProcessor::OnQueryRow(int32_t statementId, const QzGlobal::CStorageValueVector& row,
                                       size_t& column) {
  if (statementId >= 191 && statementId <= 198) ReadSavePathAndName(row, column);
  return TRUE;
}

BOOL CDestroyTaskProcessor::LoadPathFromTask() { return LoadSavePathAndName(); }

void CDestroyTaskProcessor::ReadSavePathAndName(const QzGlobal::CStorageValueVector& row, size_t& column) {
  if (const char16_t* savePath = row.GetString(column)) savePath_ = savePath;
  if (const char16_t* name = row.GetString(column + 1)) name_ = name;
  // The index moves on even past null values, so a type that reads more finds its next column:
  // starting at 1, the BitTorrent seed path is at 3.
  column += 2;
}

BOOL CDestroyTaskProcessor::LoadSavePathAndName() {
  CTask* main = task_->GetMain();
  if (main == nullptr) return FALSE;
  savePath_ = main->GetMainData().SavePath;
  name_ = main->GetMainData().Name;
  // Only this path sets the flag; after a read from storage it stays empty, which MadeNoFiles does
  // not take for false.
  filesCreated_ = (main->GetMainData().Flags & TaskMainData::kFileCreated) != 0;
  return TRUE;
}

std::optional<std::u16string> CDestroyTaskProcessor::SafeSaveFolder() const {
  const std::u16string folder = WithoutTrailingSeparators(savePath_);
  // The leading '/' is cut off for the check because IsSafeRelativePath judges relative paths. The
  // size test refuses an empty folder before its first character is read.
  if (folder.size() > 1 && folder[0] == u'/' && tessary::platform::IsSafeRelativePath(folder.substr(1))) {
    return folder;
  }
  tessary::platform::LogCause("task remover: save folder refused, its files stay");
  return std::nullopt;
}

std::optional<std::u16string> CDestroyTaskProcessor::JoinSafely(const std::u16string& folder,
                                                                const std::u16string& relative) {
  std::optional<std::u16string> path = tessary::platform::JoinInsideFolder(folder, relative);
  if (!path || !tessary::platform::IsPathInsideFolder(folder, *path)) {
    tessary::platform::LogCause("task remover: a path leaving the task's folder refused");
    return std::nullopt;
  }
  return path;
}

void CDestroyTaskProcessor::DetachFromTaskMgr(CTaskMgr* taskMgr) {
  // The remover's own counted reference keeps this pointer valid after the cache has let the task
  // go.
  CTaskBasic* task = task_.Get();
  // The category views hold no tasks yet; they take the task out themselves
  // once they do, through the category manager.
  if (CTask* main = task->GetMain()) {
    main->DeleteInEngine();
    main->SetTaskMgr(nullptr);
    // The extra object has a task manager link of its own, so clearing the main object's link is
    // not enough.
    if (CTaskExtra* extra = main->GetExtra()) extra->SetTaskMgr(nullptr);
  }
  // No group keeps a destroyed sub-task, and no sub-task keeps a link to a
  // destroyed group.
  if (CSubTaskGroup* group = SubTaskGroupOf(task->GetOwnerGroupTask())) group->ForgetSubTask(task);
  if (task->GetTypeField() == TT_Group) {
    for (CTaskBasic* subTask : CollectSubTasks(*taskMgr, task)) subTask->SetOwnerSilently(nullptr);
  }
  taskMgr->GetTaskCache().RemoveTask(task);
  task->MarkDestroyed();
  // Listeners hear of it last, when the links are cut, the cache no longer has the task and the
  // destroyed mark is set.
  taskMgr->GetTaskBasicEventFirer().FireUninitialized(task);
  taskMgr->GetFirers().taskMgr.FireTaskDestroyed(static_cast<ITaskMgr*>(taskMgr), task);
}

}  // namespace QzTessary
