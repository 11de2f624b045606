/*
 * Keeps the full object's part of an Emule task: which properties the engine has confirmed, the
 * statistics reference URL, and a file operator that holds the flow statistics. The operator is
 * made on first need: calls that bring in data or ask for it create it, while those that clear,
 * reset or rebase pass it by when it does not exist. Part-hash queries go out through the engine
 * and return to a static callback, which takes over the query's record.
 */
#include "tasktypes/emule/CEmuleTaskExtra.h"

#include <memory>
#include <new>

#include "foundation/event/TaskEventFirers.h"
#include "kernel/engine/EngineOperations.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/ITask.h"
#include "task/SetIfChanged.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/BstrOut.h"
#include "tasktypes/SingleFileDownloadList.h"
#include "tasktypes/emule/IEmuleTask.h"
#include "tasktypes/PostSetCommand.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {
namespace {

// The file size needs no confirmation: the link names it.
constexpr ULONG kPropertyFileSize = 2;
// The statistics reference URL is stored without a code page.
constexpr int32_t kNoCodePage = -1;

}  // namespace

// Lives on the heap from the request until the callback has run. Its references keep the full
// object and the caller's callback alive in between.
struct CEmuleTaskExtra::PendingPartHashQuery {
  tessary::platform::ComPtr<IEmuleTaskExtra> extra;
  tessary::platform::ComPtr<IEmuleTaskExtraRequestIsPartHashValidCallback> callback;
  ULONG cookie = 0;
};

HRESULT CEmuleTaskExtra::CreateAndAttach(CTask& main, CTaskMgr* taskMgr,
                                         tessary::platform::ComPtr<CEmuleTaskExtra>& extra) {
  extra.Reset();
  // The nothrow form turns a lack of memory into a result code, so Build can undo its links in the
  // ordinary way.
  auto* made = new (std::nothrow) CEmuleTaskExtra;
  if (made == nullptr) return E_FAIL;
  made->SetTaskMgr(taskMgr);
  main.SetExtra(made);  // holds it and links it back
  extra = made;
  return S_OK;
}

HRESULT CEmuleTaskExtra::GetDownloadFileList(BSTR** names, ULONG* count) {
  return ListSingleFileDownload(main_, u".emule.qznq", u".qzemule.cfg", names, count);
}

HRESULT CEmuleTaskExtra::IsPropertyVerify(ULONG, ULONG property) {
  // The file size is answered by number alone, whatever bit 2 of the word says.
  if (property == kPropertyFileSize) return S_OK;
  // The range test must come first, as shifting a 32-bit word by 32 or more is undefined. After
  // SetPendingBit(1, TRUE) on an empty word the word is 2: property 1 gives (2 >> 1) & 1 = 1 and
  // S_OK, property 0 gives S_FALSE.
  return property < 32 && ((propertyVerified_ >> property) & 1) != 0 ? S_OK : S_FALSE;
}

void CEmuleTaskExtra::SetPendingBit(uint32_t n, BOOL on) {
  // A position outside the word is ignored without a report, to keep the shift below defined.
  if (n >= 32) return;
  const uint32_t bit = uint32_t{1} << n;
  propertyVerified_ = on ? (propertyVerified_ | bit) : (propertyVerified_ & ~bit);
}

HRESULT CEmuleTaskExtra::SetStatisticsReferenceUrl(BSTR url) {
  if (url == nullptr) return E_INVALIDARG;
  const std::u16string text(url, SysStringLen(url));
  // An unchanged URL ends here with success: no command is posted and no event fired.
  if (!AssignIfChanged(data_.StatisticsReferenceUrl, text)) return S_OK;
  // An object not yet attached to a task and a manager keeps the URL in memory only, which still
  // counts as success.
  if (taskMgr_ == nullptr || main_ == nullptr || main_->GetBasic() == nullptr) return S_OK;
  // A task that is not persistent skips the command, but its listeners are told all the same.
  if (IsPersistent()) {
    std::unique_ptr<CSetTaskStatisticsReferenceUrlCommand> made;
    HRESULT result =
        CSetTaskStatisticsReferenceUrlCommand::Create(made, main_->GetBasic()->GetTaskId(), Text(text), kNoCodePage);
    if (FAILED(result)) return result;
    result = PostSetCommand(taskMgr_->GetCommandMgr(), std::move(made));
    if (FAILED(result)) return result;
  }
  ITask* task = nullptr;
  if (SUCCEEDED(main_->GetTaskInterface(&task)) && task != nullptr) {
    // The cast holds only while the main object is an Emule task. CreateAndAttach accepts any
    // CTask, so its caller has to see to that.
    taskMgr_->GetFirers().emuleTask.FireExtraPropertyChanged(static_cast<IEmuleTask*>(task),
                                                             kEmulePropertyStatisticsReferenceUrl);
    // Gives back the reference that GetTaskInterface handed out.
    task->Release();
  }
  return S_OK;
}

HRESULT CEmuleTaskExtra::GetStatisticsReferenceUrl(BSTR* url) { return TextToOut(data_.StatisticsReferenceUrl, url); }

HRESULT CEmuleTaskExtra::GetFileOperator(ITaskFileOperator** fileOperator) {
  // The caller passes an empty pointer and receives a reference of its own to release; the object
  // keeps its own through fileOperator_.
  if (fileOperator == nullptr || *fileOperator != nullptr) return E_INVALIDARG;
  CEmuleTaskFileOperator* made = EnsureFileOperator();
  if (made == nullptr) return E_FAIL;
  *fileOperator = made;
  (*fileOperator)->AddRef();
  return S_OK;
}

CEmuleTaskFileOperator* CEmuleTaskExtra::EnsureFileOperator() {
  // Later calls return the same operator, so statistics and resources gather in one place.
  if (!fileOperator_ && FAILED(CEmuleTaskFileOperator::Create(*this, *static_cast<ITaskExtra*>(this), fileOperator_)))
    return nullptr;
  return fileOperator_.Get();
}

void CEmuleTaskExtra::OnEngineTaskCreated() {
  CTaskExtra::OnEngineTaskCreated();
  // Resources given to the operator before the engine task existed can only be passed on now.
  // Without an operator there are none.
  if (fileOperator_) fileOperator_->ApplyResourcesToEngine();
}

void CEmuleTaskExtra::ClearEngineData() {
  CTaskExtra::ClearEngineData();
  if (fileOperator_) fileOperator_->ClearResourceMaps();
}

void CEmuleTaskExtra::RebaseFlowStatistics() {
  if (fileOperator_) fileOperator_->RebaseFlowStatistics();
}

void CEmuleTaskExtra::UpdateFlowStatistics(const QZTaskFlow* flow) {
  if (CEmuleTaskFileOperator* fileOperator = EnsureFileOperator()) fileOperator->UpdateFlowStatistics(flow);
}

void CEmuleTaskExtra::LoadFlowStatistics(std::span<const uint8_t> blob) {
  // An empty blob must not create an operator, since a task without stored statistics has no need
  // of one.
  if (blob.empty()) return;
  if (CEmuleTaskFileOperator* fileOperator = EnsureFileOperator()) fileOperator->LoadFlowStatistics(blob);
}

void CEmuleTaskExtra::ResetStatistics() {
  CTaskExtra::ResetStatistics();
  if (fileOperator_) fileOperator_->ResetData();
}

HRESULT CEmuleTaskExtra::RequestIsPartHashValidAsync(IEmuleTaskExtraRequestIsPartHashValidCallback* callback,
                                                     ULONG cookie) {
  // Without an engine task no answer would ever come: the caller hears so
  // now rather than wait for a call back.
  if (main_ == nullptr || !main_->HasEngineTask()) return KRN_E_TASK_NOT_RUNNING;
  // The record travels through the engine as a plain pointer; from here on OnPartHashQueryAnswered
  // is the one to free it.
  AQDL_Null(&CEmuleTaskExtra::OnPartHashQueryAnswered, new PendingPartHashQuery{this, callback, cookie});
  return S_OK;
}

int CEmuleTaskExtra::OnPartHashQueryAnswered(void* user) {
  // Takes ownership first, so the record and the references in it are released on return, whether
  // or not there is a callback to complete.
  std::unique_ptr<PendingPartHashQuery> pending(static_cast<PendingPartHashQuery*>(user));
  if (pending->callback) pending->callback->Complete(pending->extra.Get(), E_FAIL, pending->cookie);
  return 0;
}

}  // namespace QzTessary
