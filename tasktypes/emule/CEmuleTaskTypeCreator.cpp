/*
 * Turns a create request into a new Emule task, either from a link or from an import result, and
 * registers its record with the task manager. Both outputs are cleared first and filled only after
 * registration, so a failed creation returns null objects and registers nothing.
 */
#include "tasktypes/emule/CEmuleTaskTypeCreator.h"

#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/emule/CEmuleTask.h"

namespace QzTessary {

HRESULT CEmuleTaskTypeCreator::CreateTask(const TaskCreateRequest& request, IUnknown** mainObject,
                                          CTaskBasic** basic) {
  if (mainObject == nullptr || basic == nullptr) return E_INVALIDARG;
  *mainObject = nullptr;
  *basic = nullptr;
  const std::u16string& configurationPath = CEmuleDownloadHelper::GetInstance()->GetConfigurationFilePathField();
  tessary::platform::ComPtr<CEmuleTask> task;
  // This stays the answer when the request holds neither of the two Emule alternatives.
  HRESULT result = E_INVALIDARG;
  if (const auto* create = std::get_if<EmuleCreateRequest>(&request)) {
    result = CEmuleTask::Create(&taskMgr_, *create, configurationPath, task);
  } else if (const auto* import = std::get_if<EmuleImportRequest>(&request)) {
    result = CEmuleTask::CreateImported(&taskMgr_, import->result, configurationPath, task);
  }
  if (FAILED(result)) return result;
  CTaskBasic* record = task->CTask::GetBasic();
  // The main object goes out with the reference that task held; the record is returned without
  // adding one.
  taskMgr_.RegisterTask(record);
  *basic = record;
  *mainObject = static_cast<IEmuleTask*>(task.Detach());
  return S_OK;
}

}  // namespace QzTessary
