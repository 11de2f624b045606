/*
 * Carries out the task manager's COM calls on the owning thread: creating, loading, listing,
 * finding and destroying tasks, and polling the running ones. A creation call checks its
 * arguments, fills a request and passes it to CreateTask, which uses the creator registered for
 * the type and then tells the listeners. Loads and finds become commands that are handed to the
 * command manager and report through a callback. The cache holds the registered tasks, and the id
 * allocator is raised past each registered id. The command and category managers come from the
 * driver and are null without one, so their users test for that.
 */
#include "taskmgr/CTaskMgr.h"

#include <algorithm>

#include "category/CCategory.h"
#include "category/CCategoryMgr.h"
#include "platform/time/TimeFunctions.h"
#include "foundation/command/CommandMgr.h"
#include "kernel/journal/CBatchOperationJournal.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "taskmgr/CTaskMgrLoadInitiallyCommand.h"
#include "taskmgr/CTaskMgrLoadTaskCommand.h"
#include "taskmgr/CTaskTypeCreator.h"
#include "taskmgr/destroy/CBatchDestroyTaskList.h"
#include "taskmgr/find/CTaskMgrBatchFindTaskCommand.h"
#include "taskmgr/find/CTaskMgrBatchFindTaskFileCommand.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// OnTimer may be called more often than this; its work then waits until the interval has passed.
constexpr uint32_t kPollIntervalMs = 1000;

// Every creation entry hands its result through an out pointer that must be
// there and hold nothing.
template <class T>
bool IsEmptyOut(T** out) {
  return out != nullptr && *out == nullptr;
}

bool IsNonEmptyText(BSTR text) { return text != nullptr && !tessary::platform::BstrView(text).empty(); }

// True when an open batch journal took the group notice; the caller fires otherwise.
bool RecordInJournal(CTaskMgrDriver* driver, IGroupTask* group, ITaskBasic** tasks, ULONG count, DWORD kind) {
  CBatchOperationJournal* journal = driver != nullptr ? driver->GetBatchOperationJournal() : nullptr;
  return journal != nullptr && journal->IsStarted() && journal->RecordGroupTasks(group, tasks, count, kind);
}

// Hands a find to the manager: S_OK when it was taken and will call back,
// E_FAIL when nobody took it (it is freed here and never calls back).
template <class Command>
HRESULT PostFind(QzGlobal::CCommandMgr& commandMgr, std::unique_ptr<Command> command) {
  // The pointer is passed as an lvalue, so being empty afterwards is the sign that the manager
  // took the command.
  commandMgr.ExecuteCommand(command);
  if (!command) return S_OK;
  tessary::platform::LogCause("task manager: a find was taken by nobody");
  return E_FAIL;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CTaskMgr::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskMgr, ITaskMgr>(),
      tessary::platform::InterfaceEntryFor<CTaskMgr, ITaskMgr2>(),
      tessary::platform::InterfaceEntryFor<CTaskMgr, ITaskMgr3>(),
      tessary::platform::InterfaceEntryFor<CTaskMgr, ITaskMgr4>(),
      tessary::platform::ImplementationEntry<CTaskMgr>(),
  };
  return kMap;
}

// Task records reach the manager through this static pointer, so it is set as soon as the manager
// exists.
CTaskMgr::CTaskMgr() { CTaskBasic::SetTaskMgr(this); }

CTaskMgr::~CTaskMgr() {
  // The pointer is cleared only while it still names this manager, so the registration of another
  // one is left alone.
  if (CTaskBasic::GetTaskMgr() == this) CTaskBasic::SetTaskMgr(nullptr);
}

QzGlobal::CCommandMgr* CTaskMgr::GetCommandMgr() const {
  return driver_ != nullptr ? driver_->GetCommandMgr() : nullptr;
}

CCategoryMgr* CTaskMgr::GetCategoryMgr() const { return driver_ != nullptr ? driver_->GetCategoryMgr() : nullptr; }

uint64_t CTaskMgr::NewTimeStamp() {
  owner_.DCheckCalledOnOwningThread();
  return timeStamps_.Touch();
}

uint64_t CTaskMgr::TimeStampFromTime(uint64_t seconds) {
  owner_.DCheckCalledOnOwningThread();
  return timeStamps_.SetSeconds(seconds);
}

void CTaskMgr::NotifyTaskChanged(CTaskBasic* task, uint32_t mask) {
  owner_.DCheckCalledOnOwningThread();
  CCategoryMgr* categoryMgr = GetCategoryMgr();
  // Changes to sub tasks are not passed on, and changes made before the category manager is
  // initialized are dropped, not kept for later.
  if (task == nullptr || categoryMgr == nullptr || !categoryMgr->IsInitialized() || task->IsSubTask()) return;
  categoryMgr->OnTaskChanged(task, mask);
}

void CTaskMgr::OnTimer() {
  owner_.DCheckCalledOnOwningThread();
  uint32_t now = ::GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000300 it
  // gives 0x400, or 1024 ms, so the poll is due.
  if (now - lastPollTick_ < kPollIntervalMs) return;
  lastPollTick_ = now;
  // The loop runs over a copy that holds references, so a call that unpins a task neither disturbs
  // the loop nor frees a record still to be visited.
  for (const tessary::platform::ComPtr<CTaskBasic>& basic : CopyMainPinnedTasks()) {
    // Sub tasks are passed over here, whereas OnEngineRestarted and DeleteEngineTasks visit them
    // too.
    if (basic->IsSubTask()) continue;
    // The main object is held for the length of the call, in case the task lets go of it
    // meanwhile. A task without one has nothing to query.
    if (tessary::platform::ComPtr<CTask> main{basic->GetMain()}) main->QueryEngineInfo(TRUE);
  }
  // The load levels are lowered after the poll, with the tick read at the start, and so at most
  // once per interval as well.
  cache_.LowerLoadLevels(now);
}

void CTaskMgr::OnEngineRestarted() {
  owner_.DCheckCalledOnOwningThread();
  for (const tessary::platform::ComPtr<CTaskBasic>& basic : CopyMainPinnedTasks()) basic->RestartAfterEngineCrash();
}

void CTaskMgr::DeleteEngineTasks() {
  owner_.DCheckCalledOnOwningThread();
  for (const tessary::platform::ComPtr<CTaskBasic>& basic : CopyMainPinnedTasks()) {
    if (tessary::platform::ComPtr<CTask> main{basic->GetMain()}) main->DeleteInEngine();
  }
}

std::vector<tessary::platform::ComPtr<CTaskBasic>> CTaskMgr::CollectTasksByOwner(const CCategory* category) const {
  owner_.DCheckCalledOnOwningThread();
  std::vector<tessary::platform::ComPtr<CTaskBasic>> tasks;
  // The cache hands out plain pointers; the result holds a reference on each task, so the caller
  // can keep it while the cache changes.
  for (CTaskCacheItem* item : cache_.CollectTopLevelTasksOfCategory(category)) {
    if (auto* basic = dynamic_cast<CTaskBasic*>(item)) tasks.emplace_back(basic);
  }
  return tasks;
}

std::vector<tessary::platform::ComPtr<CTaskBasic>> CTaskMgr::CopyMainPinnedTasks() const {
  std::vector<tessary::platform::ComPtr<CTaskBasic>> tasks;
  // This takes a snapshot of the pin list, so that the callers may run code that pins or unpins
  // tasks while they go through it.
  for (CTaskCacheItem* item : cache_.CopyPinList(CTaskCache::kMainPinned)) {
    // Every cached task of a running kernel is a task record.
    if (auto* basic = dynamic_cast<CTaskBasic*>(item)) tasks.emplace_back(basic);
  }
  return tasks;
}

void CTaskMgr::UpdateTaskIdCounter(uint64_t value) {
  owner_.DCheckCalledOnOwningThread();
  idAllocator_.Update(value);
}

bool CTaskMgr::RegisterTask(CTaskCacheItem* task) {
  owner_.DCheckCalledOnOwningThread();
  // A task without an id must not reach Update, which reads kNoId as the end of the start-up load
  // and would turn an unknown counter into 1.
  if (task->GetCacheId() != CTaskIdAllocator::kNoId) idAllocator_.Update(task->GetCacheId());
  return cache_.RegisterTask(task);
}

uint64_t CTaskMgr::AllocateTaskId() {
  owner_.DCheckCalledOnOwningThread();
  return idAllocator_.Allocate();
}

std::vector<TaskFlowSample> CTaskMgr::GetMainPinnedTaskFlows() const {
  owner_.DCheckCalledOnOwningThread();
  std::vector<TaskFlowSample> flows;
  // Read in place: nothing here can pin or unpin. Every task made in a
  // session stays pinned, so only the few with engine figures are sampled.
  cache_.ForEachPinned(CTaskCache::kMainPinned, [&flows](CTaskCacheItem& item) {
    // Every cached task of a running kernel is a task record.
    const auto* basic = dynamic_cast<const CTaskBasic*>(&item);
    const CTask* main = basic != nullptr ? basic->GetMain() : nullptr;
    const TaskEngineFigures* figures = main != nullptr ? main->GetEngineFigures() : nullptr;
    // Tasks without a main object or without engine figures give no sample, so the result can be
    // shorter than the pin list.
    if (figures == nullptr) return;
    TaskFlowSample& flow = flows.emplace_back();
    flow.status = basic->GetStatusValue();
    flow.type = basic->GetTypeField();
    flow.background = (basic->GetFlags() & CTaskBasic::kBackground) != 0;
    // A sub task is judged by the category of its group. When the group is not there, the task's
    // own category is used instead.
    CTaskBasic* group = basic->IsSubTask() ? basic->GetOwnerGroupTask() : nullptr;
    const CCategory* category = group != nullptr ? group->GetOwnerCategory() : basic->GetOwnerCategory();
    flow.inPrivateCategory = category != nullptr && category->IsPrivate();
    // The full object may not be loaded. Asking does not load it, and the two flags then keep
    // their default values.
    if (CTaskExtra* extra = basic->GetExtra()) {
      flow.preDownload = extra->IsPreDownload();
      flow.temporary = extra->IsTemporary();
    }
    // This and hasStatusDetail are constant because the early return above has already dropped the
    // tasks that lack a main object or figures.
    flow.hasMainObject = true;
    flow.hasEngineTask = main->HasEngineTask();
    flow.additionalFlag0 = (main->GetAdditionalFlags() & 1) != 0;
    flow.hasStatusDetail = true;
    flow.receiveSize = figures->receiveSize;
    flow.sendSize = figures->sendSize;
    flow.downloadSpeed = figures->downloadSpeed;
    flow.uploadSpeed = figures->uploadSpeed;
  });
  return flows;
}

void CTaskMgr::AddRemovedTaskFlow(const CTask& main) {
  owner_.DCheckCalledOnOwningThread();
  const TaskEngineFigures* figures = main.GetEngineFigures();
  // Bit 0 of the additional flags keeps a task out of this total; GetMainPinnedTaskFlows reports
  // the same bit as additionalFlag0.
  if (driver_ == nullptr || figures == nullptr || (main.GetAdditionalFlags() & 1) != 0) return;
  driver_->AddRemovedTaskFlow(figures->receiveSize);
}

void CTaskMgr::SetTypeCreator(uint32_t type, CTaskTypeCreator* creator) {
  owner_.DCheckCalledOnOwningThread();
  // A type out of range is ignored without an error. The table keeps a plain pointer, so the
  // creator must stay alive for as long as it is registered, and passing null takes it out again.
  if (type < kTypeCreatorSlots) typeCreators_[type] = creator;
}

HRESULT CTaskMgr::CreateTask(uint32_t type, const TaskCreateRequest& request, const IID& resultIid, void** out) {
  if (driver_ == nullptr || !driver_->IsStarted()) return KRN_E_NOT_INITIALIZED;
  // The type must be below kTypeCreatorSlots, as it is not checked here; the creation calls pass
  // fixed TT_ constants.
  CTaskTypeCreator* creator = typeCreators_[type];
  if (creator == nullptr) return E_NOTIMPL;
  tessary::platform::ComPtr<IUnknown> mainObject;
  CTaskBasic* basic = nullptr;
  HRESULT hr = creator->CreateTask(request, mainObject.Out(), &basic);
  if (FAILED(hr)) return hr;
  // A creator that reports success must deliver both objects; otherwise the call fails before the
  // listeners hear of a task.
  if (!mainObject || basic == nullptr) return E_FAIL;
  // The interface is fetched before anything is fired, so a task that lacks it is not announced,
  // and the caller's pointer is already set when the listeners run.
  hr = mainObject->QueryInterface(resultIid, out);
  if (FAILED(hr)) return hr;
  // Listeners hear that the record is initialized before they hear from the manager that the task
  // was created.
  firers_.taskBasic.FireInitialized(basic);
  firers_.taskMgr.FireTaskCreated(static_cast<ITaskMgr*>(this), basic);
  return S_OK;
}

HRESULT CTaskMgr::AttachListener(IUnknown* sink) {
  owner_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  return firers_.AttachAll(sink) ? S_OK : GEN_E_NO_MATCHING_SINK;
}

HRESULT CTaskMgr::DetachListener(IUnknown* sink) {
  owner_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  return firers_.DetachAll(sink) ? S_OK : GEN_E_NO_MATCHING_SINK;
}

HRESULT CTaskMgr::CreateP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                 ULONG urlCodePage, ULONG referenceUrlCodePage, IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  // The url must contain text, while save path, name and description may be empty but not null.
  // The reference url is passed on unchecked, null included.
  if (!IsEmptyOut(task) || !IsNonEmptyText(url) || savePath == nullptr || name == nullptr || description == nullptr) {
    return E_INVALIDARG;
  }
  P2spCreateRequest request{.url = url,
                            .referenceUrl = referenceUrl,
                            .savePath = savePath,
                            .name = name,
                            .description = description,
                            .urlCodePage = urlCodePage,
                            .referenceUrlCodePage = referenceUrlCodePage};
  return CreateTask(TT_P2sp, request, IID_IP2spTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreatePreDownloadP2spTask(BSTR url, BSTR referenceUrl, ULONG urlCodePage, ULONG referenceUrlCodePage,
                                            IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(task) || !IsNonEmptyText(url)) return E_INVALIDARG;
  // A pre-download comes without save path, name or description, so those fields keep the
  // request's defaults.
  P2spCreateRequest request{.kind = P2spCreateRequest::kPreDownload,
                            .url = url,
                            .referenceUrl = referenceUrl,
                            .urlCodePage = urlCodePage,
                            .referenceUrlCodePage = referenceUrlCodePage};
  return CreateTask(TT_P2sp, request, IID_IP2spTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateImportedP2spTask(IP2spTaskImporterResult* result, IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(task) || result == nullptr) return E_INVALIDARG;
  return CreateTask(TT_P2sp, P2spImportRequest{result}, IID_IP2spTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateBtTask(BSTR seedFilePath, IBtSeedFileInfo* seedFileInfo, BSTR savePath, BSTR name,
                               ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls, ULONG trackerUrlCount,
                               IBtTask** task) {
  owner_.DCheckCalledOnOwningThread();
  // The name is not checked and may be null. A file index count of 0 is let through as well,
  // unlike in CreateImportedBtTask.
  if (!IsEmptyOut(task) || seedFilePath == nullptr || seedFileInfo == nullptr || savePath == nullptr ||
      fileIndexes == nullptr) {
    return E_INVALIDARG;
  }
  BtCreateRequest request{.seedFilePath = seedFilePath,
                          .seedFileInfo = seedFileInfo,
                          .savePath = savePath,
                          .name = name,
                          .fileIndexes = {fileIndexes, fileIndexCount}};
  // A null tracker array is no trackers, whatever the count says.
  if (trackerUrls != nullptr) request.trackerUrls = {trackerUrls, trackerUrlCount};
  return CreateTask(TT_Bt, request, IID_IBtTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateImportedBtTask(IBtTaskImporterResult* result, IBtSeedFileInfo* seedFileInfo,
                                       ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls,
                                       ULONG trackerUrlCount, IBtTask** task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(task) || result == nullptr || seedFileInfo == nullptr || fileIndexes == nullptr ||
      fileIndexCount == 0) {
    return E_INVALIDARG;
  }
  // No save path or name is taken from the caller here; the request carries the importer's result
  // instead.
  BtImportRequest request{.result = result, .seedFileInfo = seedFileInfo, .fileIndexes = {fileIndexes, fileIndexCount}};
  // A null tracker array is no trackers, whatever the count says.
  if (trackerUrls != nullptr) request.trackerUrls = {trackerUrls, trackerUrlCount};
  return CreateTask(TT_Bt, request, IID_IBtTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateEmuleTask(BSTR ed2kLink, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                  IEmuleTask** task) {
  owner_.DCheckCalledOnOwningThread();
  // The link has to be there but may be empty, unlike the url of a P2SP task, so judging its text
  // is left to the creator.
  if (!IsEmptyOut(task) || ed2kLink == nullptr || savePath == nullptr || name == nullptr || description == nullptr) {
    return E_INVALIDARG;
  }
  EmuleCreateRequest request{.ed2kLink = ed2kLink,
                             .referenceUrl = referenceUrl,
                             .savePath = savePath,
                             .name = name,
                             .description = description};
  return CreateTask(TT_Emule, request, IID_IEmuleTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateImportedEmuleTask(IEmuleTaskImporterResult* result, IEmuleTask** task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(task) || result == nullptr) return E_INVALIDARG;
  return CreateTask(TT_Emule, EmuleImportRequest{result}, IID_IEmuleTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateGroupTask(BSTR first, BSTR name, BSTR description, IGroupTask** task) {
  owner_.DCheckCalledOnOwningThread();
  // The first string is required and then not used.
  if (!IsEmptyOut(task) || first == nullptr || name == nullptr || description == nullptr) return E_INVALIDARG;
  return CreateTask(TT_Group, GroupCreateRequest{name, description}, IID_IGroupTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateMagnetTask(BSTR magnetLink, BSTR savePath, IMagnetTask** task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(task) || magnetLink == nullptr || savePath == nullptr) return E_INVALIDARG;
  return CreateTask(TT_Magnet, MagnetCreateRequest{magnetLink, savePath}, IID_IMagnetTask,
                    reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::CreateCompleteP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                         ULONG urlCodePage, ULONG referenceUrlCodePage, ULONGLONG creationTime,
                                         ULONGLONG completionTime, ULONGLONG fileSize, IP2spTask** task) {
  owner_.DCheckCalledOnOwningThread();
  // The completion time must be later than the creation time, and equal times are refused too: 100
  // and 100 fail, 100 and 101 pass.
  if (!IsEmptyOut(task) || !IsNonEmptyText(url) || savePath == nullptr || name == nullptr || description == nullptr ||
      creationTime >= completionTime) {
    return E_INVALIDARG;
  }
  P2spCreateRequest request{.kind = P2spCreateRequest::kComplete,
                            .url = url,
                            .referenceUrl = referenceUrl,
                            .savePath = savePath,
                            .name = name,
                            .description = description,
                            .urlCodePage = urlCodePage,
                            .referenceUrlCodePage = referenceUrlCodePage,
                            .creationTime = creationTime,
                            .completionTime = completionTime,
                            .fileSize = fileSize};
  return CreateTask(TT_P2sp, request, IID_IP2spTask, reinterpret_cast<void**>(task));
}

HRESULT CTaskMgr::LoadInitiallyAsync(ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  auto command = std::make_unique<CTaskMgrLoadInitiallyCommand>(callback, cookie);
  // S_FALSE ends the call without posting, and the command is freed on return. Other results of
  // Init go on to the command manager.
  if (command->Init(this) == S_FALSE) return S_FALSE;
  QzGlobal::CCommandMgr* commandMgr = GetCommandMgr();
  if (commandMgr == nullptr) {
    tessary::platform::LogCause("task manager: start-up load without a command manager");
    return E_FAIL;
  }
  return commandMgr->ExecuteCommand(std::move(command));
}

void CTaskMgr::OnInitialLoadFinished() {
  owner_.DCheckCalledOnOwningThread();
  // kNoId makes a counter that is still unknown 1 and leaves a known one alone. The counter and
  // the flag are settled before the category manager is told, so its reaction already finds the
  // load finished.
  idAllocator_.Update(CTaskIdAllocator::kNoId);
  loadedInitially_ = true;
  if (CCategoryMgr* categoryMgr = GetCategoryMgr()) categoryMgr->OnTaskMgrLoadedInitially();
}

HRESULT CTaskMgr::LoadTaskAsync(ITaskBasic** tasks, ULONG count, ULONG level, ITaskMgrLoadTaskCallback* callback,
                                ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  // A closed task refuses the whole load before anything is posted.
  for (ULONG index = 0; tasks != nullptr && index < count; ++index) {
    void* implementation = nullptr;
    // IID_NULL asks a task for its own CTaskBasic pointer, which is used here without a Release.
    // Null entries and objects that do not answer are passed over at this point and left to the
    // command's Init.
    if (tasks[index] == nullptr || FAILED(tasks[index]->QueryInterface(IID_NULL, &implementation))) continue;
    if (!CanOpenTask(*static_cast<CTaskBasic*>(implementation))) return E_ACCESSDENIED;
  }
  auto command = std::make_unique<CTaskMgrLoadTaskCommand>(callback, cookie);
  const HRESULT initialised = command->Init(this, tasks, count, level);
  // S_FALSE is returned as it is, like a failure code, and in neither case is anything posted.
  if (initialised != S_OK) return initialised;
  QzGlobal::CCommandMgr* commandMgr = GetCommandMgr();
  // The manager is needed for this test alone; the posting itself goes through the command's own
  // Post, which takes ownership.
  if (commandMgr == nullptr) {
    tessary::platform::LogCause("task manager: level load without a command manager");
    return E_FAIL;
  }
  CTaskMgrLoadTaskCommand::Post(std::move(command));
  return S_OK;
}

void CTaskMgr::SetRowReader(uint32_t type, CTaskRowReader* reader) {
  owner_.DCheckCalledOnOwningThread();
  if (type < kTypeCreatorSlots) rowReaders_[type] = reader;
}

CTaskRowReader* CTaskMgr::GetRowReader(uint32_t type) const {
  owner_.DCheckCalledOnOwningThread();
  // Null stands both for a type out of range and for one without a reader, so a caller needs one
  // test.
  return type < kTypeCreatorSlots ? rowReaders_[type] : nullptr;
}

void CTaskMgr::SetTypeStarter(uint32_t type, CTaskTypeStarter* starter) {
  owner_.DCheckCalledOnOwningThread();
  if (type < kTypeCreatorSlots) typeStarters_[type] = starter;
}

CTaskTypeStarter* CTaskMgr::GetTypeStarter(uint32_t type) const {
  owner_.DCheckCalledOnOwningThread();
  // As with the readers, a type out of range and a type without a starter both give null.
  return type < kTypeCreatorSlots ? typeStarters_[type] : nullptr;
}

HRESULT CTaskMgr::EnumTask(ULONG kind, IEnumTask** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  // kExtraPinned is the highest kind accepted, and the out pointer must be empty so that no
  // reference is overwritten.
  if (kind > CTaskCache::kExtraPinned || !IsEmptyOut(enumerator)) return E_INVALIDARG;
  tessary::platform::ComPtr<CEnumTask> made;
  if (FAILED(CEnumTask::Create(made))) return E_FAIL;
  // The filter leaves out tasks that may not be opened, so the enumerator can hold fewer tasks
  // than the cache does.
  cache_.EnumTasks(kind, made.Get(), [this](const CTaskCacheItem& task) { return CanOpenTask(task); });
  // QueryInterface gives the caller a reference of its own; the local one is dropped on return.
  return made->QueryInterface(IID_IEnumTask, reinterpret_cast<void**>(enumerator));
}

HRESULT CTaskMgr::DestroyTaskAsync(ITaskBasic** tasks, ULONG count, ETaskFileDeleteOperation operation,
                                   ITaskMgrBatchDestroyTaskCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  QzGlobal::CCommandMgr* commandMgr = GetCommandMgr();
  // A count of 0 and a missing command manager give E_POINTER too, not just a null array.
  if (tasks == nullptr || count == 0 || commandMgr == nullptr) return E_POINTER;
  std::vector<CTaskBasic*> basics;
  for (ULONG index = 0; index < count; ++index) {
    // Null entries are skipped, so an array of nulls goes on to Sort with an empty list.
    if (tasks[index] == nullptr) continue;
    void* implementation = nullptr;
    // Unlike in LoadTaskAsync, an object that is not a task record refuses the whole batch.
    if (FAILED(tasks[index]->QueryInterface(IID_NULL, &implementation)) || implementation == nullptr) {
      return E_INVALIDARG;
    }
    // One closed task refuses the batch. This happens before the destroy list is built, so no task
    // has been touched yet.
    if (!CanOpenTask(*static_cast<CTaskBasic*>(implementation))) return E_ACCESSDENIED;
    basics.push_back(static_cast<CTaskBasic*>(implementation));
  }
  auto list = std::make_unique<CBatchDestroyTaskList>(this, operation,
                                                      CBatchDestroyReport(static_cast<ITaskMgr*>(this), callback, cookie));
  // Sort returns the groups that have to be loaded before the batch can go on.
  std::vector<CTaskBasic*> groups = list->Sort(basics);
  if (groups.empty()) {
    // With no group to load, the batch goes on inside this call, and S_FALSE tells the caller that
    // no load was posted.
    list->OnComplete(S_OK);
    return S_FALSE;
  }
  // The load command now owns the destroy list and carries it through the load, so list is empty
  // from here on.
  auto load = std::make_unique<CTaskMgrLoadTaskCommand>(std::move(list));
  // Init wants an array of ITaskBasic pointers. Copying converts each pointer, which a cast of the
  // whole CTaskBasic array would not do.
  std::vector<ITaskBasic*> groupInterfaces(groups.begin(), groups.end());
  const HRESULT initialised =
      load->Init(this, groupInterfaces.data(), static_cast<ULONG>(groupInterfaces.size()), 0);
  // S_FALSE: every group was at the main level, and the batch went on at once.
  if (initialised != S_OK) return initialised;
  CTaskMgrLoadTaskCommand::Post(std::move(load));
  return S_OK;
}

HRESULT CTaskMgr::FindTaskAsync(ULONG kind, const BYTE** keys, ULONG keyCount, ETaskClassFilter classFilter,
                                ITaskMgrBatchFindTaskCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  // kGroup is the highest kind of key accepted; the keys themselves are checked by Make.
  if (keys == nullptr || kind > CFindTaskKeys::kGroup) return E_INVALIDARG;
  bool noUsableKey = false;
  std::optional<CFindTaskKeys> made = CFindTaskKeys::Make(kind, keys, keyCount, &noUsableKey);
  // Make reports two kinds of failure: keys of which none can be used give E_FAIL, and other bad
  // input gives E_INVALIDARG.
  if (!made) return noUsableKey ? E_FAIL : E_INVALIDARG;
  QzGlobal::CCommandMgr* commandMgr = GetCommandMgr();
  if (commandMgr == nullptr) {
    tessary::platform::LogCause("task manager: find without a command manager");
    return E_FAIL;
  }
  // The command takes over the prepared keys, so made must not be used after this.
  return PostFind(*commandMgr,
                  std::make_unique<CTaskMgrBatchFindTaskCommand>(this, std::move(*made), classFilter, callback, cookie));
}

bool CTaskMgr::SetBtConfigurationFilePath(const std::u16string& directory) {
  owner_.DCheckCalledOnOwningThread();
  // Setting the same path again returns false, which lets a caller tell a real change from a
  // repeat.
  if (btConfigurationFilePath_ == directory) return false;
  btConfigurationFilePath_ = directory;
  return true;
}

bool CTaskMgr::CanOpenTask(const CTaskCacheItem& task) const {
  const auto* basic = dynamic_cast<const CTaskBasic*>(&task);
  CCategoryMgr* categoryMgr = GetCategoryMgr();
  // The category manager decides. An item that is not a CTaskBasic, or a manager without a
  // category manager, counts as open.
  return basic == nullptr || categoryMgr == nullptr || categoryMgr->CanOpenTask(*basic);
}

HRESULT CTaskMgr::GetTaskFromId(ULONGLONG taskId, ITaskBasic** task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsEmptyOut(task)) return E_INVALIDARG;
  CTaskCacheItem* found = cache_.FindTask(taskId);
  // An unknown id gives E_FAIL and a closed task E_ACCESSDENIED, so a caller can tell the two
  // apart. In both cases the out pointer stays null.
  if (found == nullptr) return E_FAIL;
  if (!CanOpenTask(*found)) return E_ACCESSDENIED;
  return found->GetCacheUnknown()->QueryInterface(IID_ITaskBasic, reinterpret_cast<void**>(task));
}

// The figures come from static counters of CTask and CTaskExtra, not from a walk through this
// manager's cache.
HRESULT CTaskMgr::GetLoadedObjectCount(ULONG* mainCount, ULONG* fullCount) {
  owner_.DCheckCalledOnOwningThread();
  if (mainCount == nullptr || fullCount == nullptr) return E_INVALIDARG;
  *mainCount = static_cast<ULONG>(CTask::GetLiveTaskMainDataCount());
  *fullCount = static_cast<ULONG>(CTaskExtra::GetLiveTaskFullDataCount());
  return S_OK;
}

// The batch operation journal records nothing in this kernel (it never
// opens a batch), so group notices are fired at once.
HRESULT CTaskMgr::NotifyGroupTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) {
  owner_.DCheckCalledOnOwningThread();
  if (RecordInJournal(driver_, group, tasks, count, CBatchOperationJournal::kTaskInserted)) return S_OK;
  return firers_.groupTask.FireTaskInserted(group, tasks, count);
}

HRESULT CTaskMgr::NotifyGroupTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) {
  owner_.DCheckCalledOnOwningThread();
  if (RecordInJournal(driver_, group, tasks, count, CBatchOperationJournal::kTaskRemoved)) return S_OK;
  return firers_.groupTask.FireTaskRemoved(group, tasks, count);
}

HRESULT CTaskMgr::FindTaskFileAsync(const WCHAR** keys, ULONG keyCount, ETaskClassFilter classFilter,
                                    ITaskMgrFindTaskFileCallback* callback, ULONG cookie) {
  owner_.DCheckCalledOnOwningThread();
  // Make checks the arguments itself and returns null for bad ones, so there is no separate test
  // of keys here.
  std::unique_ptr<CTaskMgrBatchFindTaskFileCommand> command =
      CTaskMgrBatchFindTaskFileCommand::Make(this, keys, keyCount, classFilter, callback, cookie);
  if (!command) return E_INVALIDARG;
  QzGlobal::CCommandMgr* commandMgr = GetCommandMgr();
  if (commandMgr == nullptr) {
    tessary::platform::LogCause("task manager: file find without a command manager");
    return E_FAIL;
  }
  // Ownership passes to PostFind. When nobody takes the command, the caller gets E_FAIL and should
  // expect no callback.
  return PostFind(*commandMgr, std::move(command));
}

}  // namespace QzTessary
