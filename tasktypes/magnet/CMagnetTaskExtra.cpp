/*
 * Makes a magnet task's full object, gives it the task manager and then attaches it to its main
 * object; `extra` is null when allocation fails.
 */
#include "tasktypes/magnet/CMagnetTaskExtra.h"

#include <new>

#include "task/CTask.h"

namespace QzTessary {

HRESULT CMagnetTaskExtra::CreateAndAttach(CTask& main, CTaskMgr* taskMgr,
                                          tessary::platform::ComPtr<CTaskExtra>& extra) {
  extra.Reset();
  auto* made = new (std::nothrow) CMagnetTaskExtra;
  if (made == nullptr) return E_FAIL;
  made->SetTaskMgr(taskMgr);
  main.SetExtra(made);  // holds it and links it back
  extra = made;
  return S_OK;
}

}  // namespace QzTessary
