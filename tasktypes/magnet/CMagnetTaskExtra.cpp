#include "tasktypes/magnet/CMagnetTaskExtra.h"

#include <new>

#include "tasktypes/magnet/CMagnetTask.h"

namespace QzTessary {

HRESULT CMagnetTaskExtra::CreateAndAttach(CMagnetTask& task, CTaskMgr* taskMgr,
                                          tessary::platform::ComPtr<CMagnetTaskExtra>& extra) {
  extra.Reset();
  auto* made = new (std::nothrow) CMagnetTaskExtra;
  if (made == nullptr) return E_FAIL;
  made->SetTaskMgr(taskMgr);
  task.SetExtra(made);  // holds it and links it back
  extra = made;
  return S_OK;
}

}  // namespace QzTessary
