/*
 * Turns a create or import request into a P2sp task: it picks the CP2spTask factory for the
 * request, registers the new task's record and hands the main object to the caller.
 */
#include "tasktypes/p2sp/CP2spTaskTypeCreator.h"

#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/p2sp/CP2spTask.h"

namespace QzTessary {

HRESULT CP2spTaskTypeCreator::CreateTask(const TaskCreateRequest& request, IUnknown** mainObject,
                                         CTaskBasic** basic) {
  if (mainObject == nullptr || basic == nullptr) return E_INVALIDARG;
  *mainObject = nullptr;
  *basic = nullptr;
  tessary::platform::ComPtr<CP2spTask> task;
  // Stays in force for a request of another type or a kind without a case, which is then refused.
  HRESULT result = E_INVALIDARG;
  if (const auto* create = std::get_if<P2spCreateRequest>(&request)) {
    switch (create->kind) {
      case P2spCreateRequest::kPlain:
        result = CP2spTask::Create(&taskMgr_, &hooks_, *create, task);
        break;
      case P2spCreateRequest::kPreDownload:
        result = CP2spTask::CreatePreDownload(&taskMgr_, &hooks_, *create, task);
        break;
      case P2spCreateRequest::kComplete:
        result = CP2spTask::CreateCompleted(&taskMgr_, &hooks_, *create, task);
        break;
    }
  } else if (const auto* import = std::get_if<P2spImportRequest>(&request)) {
    result = CP2spTask::CreateImported(&taskMgr_, &hooks_, import->result, task);
  }
  if (FAILED(result)) return result;
  CTaskBasic* record = task->CTask::GetBasic();
  // Reached only after a factory succeeded. Detach then passes the reference held by `task` to
  // `*mainObject`, while `*basic` gets none here.
  taskMgr_.RegisterTask(record);
  *basic = record;
  *mainObject = static_cast<IP2spTask*>(task.Detach());
  return S_OK;
}

}  // namespace QzTessary
