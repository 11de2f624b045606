/*
 * Loading and judging the load are separate steps: Execute fills the configuration manager, and
 * OnResult looks at that manager's loaded state, not at the result it is handed. Both OnResult and
 * CompleteFailed end in Complete, which lets one answer through.
 */
#include "kernel/tessary/CTessaryInitializeCommand.h"

#include "category/CCategoryMgr.h"
#include "foundation/storage/ConfigurationMgr.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

CTessaryInitializeCommand::CTessaryInitializeCommand(QzGlobal::CConfigurationMgr* configuration, CTaskMgr* taskMgr,
                                                     CCategoryMgr* categoryMgr)
    : configuration_(configuration), taskMgr_(taskMgr), categoryMgr_(categoryMgr) {}

BOOL CTessaryInitializeCommand::Execute() {
  // Tables the verifier could not make leave the database unusable: the
  // command ends on the error channel, a start-up error, never "Initialized".
  QzGlobal::CStorageStatementMgr* statements = GetStatementMgr();
  // A null statement manager skips this test, and loading is still tried.
  if (statements != nullptr && statements->GetVerificationState() == QzGlobal::CStorageStatementMgr::kVerificationFailed)
    return FALSE;
  // Loads once per manager; an absorbed command finds it loaded.
  if (!configuration_->IsLoaded()) configuration_->Load();
  // TRUE even when Load failed; OnResult finds that out through IsLoaded.
  return TRUE;
}

HRESULT CTessaryInitializeCommand::OnResult(HRESULT) {
  if (!configuration_->IsLoaded()) {
    Complete(E_FAIL);
    return S_OK;
  }
  int64_t value = 0;
  // A counter with no stored value is left as its manager has it. All three are handed over before
  // Complete, so a callback that creates tasks or categories already works with them.
  if (configuration_->GetValue(u"MaxTaskId", &value)) taskMgr_->UpdateTaskIdCounter(static_cast<uint64_t>(value));
  if (configuration_->GetValue(u"MaxCategoryId", &value))
    categoryMgr_->UpdateNextCategoryId(static_cast<uint32_t>(value));
  if (configuration_->GetValue(u"MaxCategoryViewId", &value))
    categoryMgr_->UpdateNextCategoryViewId(static_cast<uint32_t>(value));
  Complete(S_OK);
  return S_OK;
}

void CTessaryInitializeCommand::CompleteFailed() { Complete(E_FAIL); }

void CTessaryInitializeCommand::Complete(HRESULT result) {
  if (completed_) return;
  // Set before the call out, so a callback that leads back here is not answered twice.
  completed_ = true;
  if (ITessaryInitializeCallback* callback = GetCallbackInterface()) callback->Complete(GetSource(), result, GetCookie());
}

}  // namespace QzTessary
