/*
 * Ties one creator and one row reader to TT_Bt in the task manager, then turns a create or import
 * request into a task the manager knows.
 */
#include "tasktypes/bt/CBtTaskType.h"

#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/bt/CBtTask.h"

namespace QzTessary {

CBtTaskType::CBtTaskType(CTaskMgr& taskMgr) : taskMgr_(taskMgr), reader_(taskMgr) {
  taskMgr_.SetTypeCreator(TT_Bt, this);
  taskMgr_.SetRowReader(TT_Bt, &reader_);
}

CBtTaskType::~CBtTaskType() {
  taskMgr_.SetTypeCreator(TT_Bt, nullptr);
  taskMgr_.SetRowReader(TT_Bt, nullptr);
}

HRESULT CBtTaskType::CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) {
  if (mainObject == nullptr || basic == nullptr) return E_INVALIDARG;
  *mainObject = nullptr;
  *basic = nullptr;
  tessary::platform::ComPtr<CBtTask> task;
  // A request that holds neither alternative keeps this value and leaves at the check below,
  // before the still empty task pointer is used.
  HRESULT result = E_NOTIMPL;
  if (const auto* create = std::get_if<BtCreateRequest>(&request)) {
    result = CBtTask::Create(&taskMgr_, *create, task);
  } else if (const auto* import = std::get_if<BtImportRequest>(&request)) {
    result = CBtTask::CreateImported(&taskMgr_, *import, task);
  }
  if (FAILED(result)) return result;
  CTaskBasic* record = task->CTask::GetBasic();
  // Reached only with a created task, so a failed request leaves both outputs null. The task's own
  // reference then passes to the caller through Detach.
  taskMgr_.RegisterTask(record);
  *basic = record;
  *mainObject = static_cast<IBtTask*>(task.Detach());
  return S_OK;
}

}  // namespace QzTessary
