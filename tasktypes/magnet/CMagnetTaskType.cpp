#include "tasktypes/magnet/CMagnetTaskType.h"

#include "foundation/util/ModuleFile.h"
#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/magnet/CMagnetTask.h"

namespace QzTessary {
namespace {

std::u16string TextOf(BSTR text) { return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// The folder for magnet downloads; the module's folder, kept by the helper,
// until the host sets one.
std::u16string MagnetFolder() {
  CBtDownloadHelper* helper = CBtDownloadHelper::GetInstance();
  if (helper->GetWorkingDirectory().empty()) helper->SetMagnetDownloadSavePathField(tessary::GetModuleDirectory());
  return helper->GetWorkingDirectory();
}

}  // namespace

CMagnetTaskType::CMagnetTaskType(CTaskMgr& taskMgr) : taskMgr_(taskMgr), reader_(taskMgr) {
  taskMgr_.SetTypeCreator(TT_Magnet, this);
  taskMgr_.SetRowReader(TT_Magnet, &reader_);
}

CMagnetTaskType::~CMagnetTaskType() {
  taskMgr_.SetTypeCreator(TT_Magnet, nullptr);
  taskMgr_.SetRowReader(TT_Magnet, nullptr);
}

HRESULT CMagnetTaskType::CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) {
  if (mainObject == nullptr || basic == nullptr) return E_INVALIDARG;
  *mainObject = nullptr;
  *basic = nullptr;
  const auto* create = std::get_if<MagnetCreateRequest>(&request);
  if (create == nullptr) return E_NOTIMPL;
  const CMagnetTask::CreateArguments arguments{.magnetLink = TextOf(create->magnetLink),
                                               .savePath = MagnetFolder(),
                                               .name = TextOf(create->name),
                                               .description = {}};
  tessary::platform::ComPtr<CMagnetTask> task;
  HRESULT result = CMagnetTask::Create(&taskMgr_, arguments, task);
  if (FAILED(result)) return result;
  CTaskBasic* record = task->CTask::GetBasic();
  taskMgr_.RegisterTask(record);
  *basic = record;
  *mainObject = static_cast<IMagnetTask*>(task.Detach());
  return S_OK;
}

}  // namespace QzTessary
