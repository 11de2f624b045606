/*
 * Carries a gzip attachment from a finished download to its inflated file. SetTask must come
 * first, since DoWork uses only the path and name copied there; InvokeCallback puts the outcome on
 * the task.
 */
#include "tasktypes/p2sp/CUncompressEmailAttachGzipCommand.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/TaskStatus.h"

namespace QzTessary {

HRESULT CUncompressEmailAttachGzipCommand::SetTask(CTaskExtra* extra) {
  if (extra == nullptr || extra->GetMain() == nullptr) return E_FAIL;
  const TaskMainData& main = extra->GetMain()->GetMainData();
  savePath_ = main.SavePath;
  // The inflater joins path and name as they are, so "/d" has to become "/d/".
  if (!savePath_.empty() && savePath_.back() != u'/') savePath_ += u'/';
  name_ = main.Name;
  extra_ = extra;
  return S_OK;
}

HRESULT CUncompressEmailAttachGzipCommand::DoWork() {
  outcome_ = InflateGzipAttachment(savePath_, name_, GzipInflateLimits{}, GetAbortEvent());
  return outcome_.result;
}

void CUncompressEmailAttachGzipCommand::InvokeCallback(HRESULT result) {
  if (!extra_) return;
  extra_->SetSocketConnectInfo(nullptr, nullptr, 0);
  CTask* main = extra_->GetMain();
  if (main == nullptr) return;
  if (SUCCEEDED(result)) {
    main->SetName(outcome_.targetName);
    main->SetResourceSize(outcome_.inflatedBytes, FALSE);
  }
  // The status comes last, when name and size are already in place.
  if (CTaskBasic* basic = main->GetBasic()) basic->SetStatus(TS_Succeeded);
}

}  // namespace QzTessary
