/*
 * Connects magnet tasks to the task manager, both for new tasks and for stored ones. A new task is
 * built from a request, registered and handed to the caller. A stored one is raised in steps: main
 * object, its columns, then the full object.
 */
#include "tasktypes/magnet/CMagnetTaskType.h"

#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/magnet/CMagnetTask.h"
#include "tasktypes/magnet/CMagnetTaskExtra.h"

namespace QzTessary {

CMagnetTaskType::CMagnetTaskType(CTaskMgr& taskMgr) : taskMgr_(taskMgr) {
  taskMgr_.SetTypeCreator(TT_Magnet, this);
  taskMgr_.SetRowReader(TT_Magnet, this);
}

// Clears both slots, so the manager keeps no pointer to a destroyed object.
CMagnetTaskType::~CMagnetTaskType() {
  taskMgr_.SetTypeCreator(TT_Magnet, nullptr);
  taskMgr_.SetRowReader(TT_Magnet, nullptr);
}

HRESULT CMagnetTaskType::CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) {
  if (mainObject == nullptr || basic == nullptr) return E_INVALIDARG;
  *mainObject = nullptr;
  *basic = nullptr;
  const auto* create = std::get_if<MagnetCreateRequest>(&request);
  // A request of another task type is refused, with both outputs already null.
  if (create == nullptr) return E_INVALIDARG;
  tessary::platform::ComPtr<CMagnetTask> task;
  HRESULT result = CMagnetTask::Create(&taskMgr_, *create, task);
  if (FAILED(result)) return result;
  CTaskBasic* record = task->CTask::GetBasic();
  // Registered only once creation has succeeded. Afterwards `*mainObject` takes over the reference
  // `task` held, while `*basic` gets none added here.
  taskMgr_.RegisterTask(record);
  *basic = record;
  *mainObject = static_cast<IMagnetTask*>(task.Detach());
  return S_OK;
}

HRESULT CMagnetTaskType::CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) {
  tessary::platform::ComPtr<CMagnetTask> task;
  HRESULT result = CMagnetTask::CreateAndAttach(basic, &taskMgr_, task);
  if (SUCCEEDED(result)) main = task.Get();
  return result;
}

HRESULT CMagnetTaskType::CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) {
  return CMagnetTaskExtra::CreateAndAttach(*main, &taskMgr_, full);
}

void CMagnetTaskType::ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  // The link is in both columns; the TaskBase one is what every reader of
  // a task's row sees.
  const char16_t* link = row.GetString(column);
  static_cast<CMagnetTask*>(main)->SetMagnetUrlField(link != nullptr ? std::u16string(link) : std::u16string());
  // Moves past both link columns, matching GetMainColumnCount.
  column += kMainColumnCount;
}

}  // namespace QzTessary
