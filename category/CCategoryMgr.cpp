/*
 * Owns the tree of categories under one root, decides which category and views each task belongs
 * to, and hands categories out to callers. Tasks that arrive before the category load has finished
 * wait in pendingTasks_; PlacePendingTasks then attaches them and offers them to the views, and
 * later arrivals are placed directly. Uninitialize records where the resident tasks were, so that
 * the next load can put them back together with the waiting ones. New categories go into memory
 * first, then to the command manager, and are announced only when the command was taken. The
 * driver supplies the task manager, the command manager and the current user, so it has to be set
 * before work that needs them.
 */
#include "category/CCategoryMgr.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "category/CCategoryMgrDriver.h"
#include "category/CategoryCommands.h"
#include "category/scheduler/RunOwnerSchedule.h"
#include "foundation/command/CommandMgr.h"
#include "kernel/journal/CBatchOperationJournal.h"
#include "platform/com/ComObject.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// All ones stands for "none" in several places: the root is created with it as its id, a task
// without a category is filed under it, and an id counter holds it until its first raise.
constexpr uint32_t kNoId = ~uint32_t{0};
constexpr ULONG kLastViewType = 4;
constexpr uint32_t kChangePlacedAtLoad = 0x80000;
constexpr uint32_t kChangeCategory = 0x40000;

// A null pointer gives an empty list whatever `count` says.
std::vector<uint32_t> TypeList(const ULONG* types, ULONG count) {
  if (types == nullptr) return {};
  return std::vector<uint32_t>(types, types + count);
}

// The values are unsigned, so the upper bound is the whole test. A null list passes, in step with
// TypeList, which turns it into an empty one.
bool AllViewTypesKnown(const ULONG* types, ULONG count) {
  return types == nullptr || std::all_of(types, types + count, [](ULONG t) { return t <= kLastViewType; });
}

// A copy for the caller (null for an empty list), freed with
// ReleaseNecessaryCategoryViewTypeData.
HRESULT HandOutTypes(const std::vector<uint32_t>& types, ULONG** out, ULONG* count) {
  if (out == nullptr) return S_OK;
  *out = nullptr;
  if (!types.empty()) {
    *out = new (std::nothrow) ULONG[types.size()];
    // Leaves *out null and `count` untouched, so the caller has nothing to free from this call.
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::copy(types.begin(), types.end(), *out);
  }
  if (count != nullptr) *count = static_cast<ULONG>(types.size());
  return S_OK;
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CCategoryMgr::InterfaceMap() {
  // Static, because the returned span only points at the entries and is used after this function
  // has returned.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CCategoryMgr, ICategoryMgr>(),
      tessary::platform::ImplementationEntry<CCategoryMgr>(),
  };
  return kMap;
}

// These defaults hold until SetNecessaryCategoryViewType replaces them.
CCategoryMgr::CCategoryMgr() : aggregateViewTypes_{0, 2, 3, 4}, categoryViewTypes_{3} {}

CCategoryMgr::~CCategoryMgr() {
  // A kernel destroyed without Uninitialize: categories still held by
  // clients must not reach this manager, and tasks that outlive the tree
  // must not name its categories.
  if (!root_) return;
  // No later load will ask for the old places, so nothing is remembered. The task cache is still
  // reached through driver_, which must therefore be alive or already reset to null.
  ReleaseTaskOwners(false);
  root_->TearDown();
}

HRESULT CCategoryMgr::Initialize() {
  owner_.DCheckCalledOnOwningThread();
  if (IsInitialized()) return KRN_E_INVALID_STATE;
  ComPtr<tessary::platform::ComObject<CCategory>> root;
  // The root is made before anything else changes, so a failure here leaves the manager as it was.
  HRESULT result = tessary::platform::ComObject<CCategory>::Create(root, this, kNoId, std::vector<uint32_t>{});
  if (FAILED(result)) return result;
  // kInitialized is not set yet, so a FillNewView call for one of these views returns at once and
  // the view starts empty. Tasks reach it later through OnTaskChanged.
  CreateAggregateViews();
  root_ = root.Get();
  categoryFirer_.FireInitialized(root_.Get());
  // Set after the root's own event: a sink of that event can already fetch the root, but
  // IsInitialized still answers FALSE to it.
  state_ |= kInitialized;
  managerFirer_.FireInitialized(this);
  return S_OK;
}

void CCategoryMgr::Uninitialize() {
  owner_.DCheckCalledOnOwningThread();
  if (!IsInitialized()) return;
  managerFirer_.FireUninitializing(this);
  // Must run while the categories still exist, because it reads the id of each task's owner.
  // Parked tasks stay in pendingTasks_ for the next load.
  ReleaseTaskOwners(true);
  ++loadGeneration_;
  loadUnderWay_ = false;
  storedViewOrders_.Clear();
  aggregateViews_.Clear();
  // Moved out of the member first, so code that runs during the teardown finds no root through
  // this manager instead of a half-dismantled tree.
  ComPtr<CCategory> root = std::move(root_);
  root->TearDown();
  root.Reset();
  state_ &= ~(kInitialized | kCategoriesLoaded | kIdsValid);
  managerFirer_.FireUninitialized(this);
}

void CCategoryMgr::RunDownloadSchedule() {
  owner_.DCheckCalledOnOwningThread();
  if (!root_) return;
  RunOwnerSchedule(aggregateViews_);
  root_->RunDownloadSchedule();
}

void CCategoryMgr::UpdateViewOrders() {
  owner_.DCheckCalledOnOwningThread();
  if (!root_) return;
  aggregateViews_.UpdateViewOrders();
  root_->UpdateViewOrders();
}

// Gives the next free id and never lowers a counter that is set. With next 8, a stored 3 leaves 8
// and a stored 8 gives 9; an unset counter with a stored 7 gives 8, and with nothing stored it
// becomes 0. A stored id one below kNoId yields kNoId, on which CreateChildCategory refuses to
// make a category.
uint32_t CCategoryMgr::RaiseNextId(uint32_t next, uint32_t storedId) {
  if (storedId == kNoId) return next == kNoId ? 0 : next;
  if (next == kNoId || next <= storedId) return storedId + 1;
  return next;
}

uint32_t CCategoryMgr::UpdateNextCategoryId(uint32_t storedId) {
  owner_.DCheckCalledOnOwningThread();
  nextCategoryId_ = RaiseNextId(nextCategoryId_, storedId);
  return nextCategoryId_;
}

uint32_t CCategoryMgr::UpdateNextCategoryViewId(uint32_t storedId) {
  owner_.DCheckCalledOnOwningThread();
  nextViewId_ = RaiseNextId(nextViewId_, storedId);
  return nextViewId_;
}

void CCategoryMgr::OnTaskChanged(CTaskBasic* task, uint32_t mask) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsInitialized()) return;
  CCategory* category = task->GetOwnerCategory();
  // A task placed before it turned background or pre-download would stay in
  // views whose filters no longer hold it.
  if ((task->GetFlags() & CTaskBasic::kBackground) != 0 || task->IsPreDownload()) {
    // Only the views let go of the task; it keeps its owner category.
    aggregateViews_.RemoveTask(task);
    if (category != nullptr) category->Views().RemoveTask(task);
    return;
  }
  aggregateViews_.NotifyTaskChanged(task, mask);
  if (category != nullptr) category->Views().NotifyTaskChanged(task, mask);
}

void CCategoryMgr::FillNewView(CCategoryView& view) {
  owner_.DCheckCalledOnOwningThread();
  CTaskMgr* taskMgr = GetTaskMgr();
  if (!IsInitialized() || taskMgr == nullptr) return;
  // Collected first: the view's inserted events may reach a sink that
  // changes the cache.
  std::vector<ComPtr<CTaskBasic>> tasks;
  // This path calls the view directly and so bypasses OnTaskChanged; the background and
  // pre-download exclusions have to be repeated here and kept equal to the ones there.
  taskMgr->GetTaskCache().ForEachTask([&](CTaskCacheItem& item) {
    auto* task = dynamic_cast<CTaskBasic*>(&item);
    if (task == nullptr || task->IsSubTask()) return;
    if ((task->GetFlags() & CTaskBasic::kBackground) != 0 || task->IsPreDownload()) return;
    tasks.emplace_back(task);
  });
  // The cache walks in no order; the view takes the tasks in id order.
  std::sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) { return a->GetTaskId() < b->GetTaskId(); });
  for (const ComPtr<CTaskBasic>& task : tasks) view.OnTaskChanged(task.Get(), kChangePlacedAtLoad);
}

void CCategoryMgr::OnTaskUserReadChanged(CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsInitialized() || task->IsSubTask()) return;
  aggregateViews_.NotifyUserReadChanged(task);
  if (CCategory* category = task->GetOwnerCategory()) category->Views().NotifyUserReadChanged(task);
}

// Has no check for an initialised manager, since a task may be parked before Initialize. The
// parked reference is released here while the task is still used below, so the caller must hold a
// reference of its own.
void CCategoryMgr::RemoveTask(CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  if (task == nullptr) return;
  // Every list is searched because the id the task was parked under is not known here. A list that
  // becomes empty stays in the map and counts as 0.
  for (auto& [id, parked] : pendingTasks_) {
    std::erase_if(parked, [&](const ComPtr<CTaskBasic>& p) { return p.Get() == task; });
  }
  // Were the id to stay, CanOpenTask would go on refusing the task until the next
  // PlacePendingTasks.
  unplacedTaskIds_.erase(task->GetTaskId());
  aggregateViews_.RemoveTask(task);
  if (CCategory* category = task->GetOwnerCategory()) category->DetachTask(task, true);
}

void CCategoryMgr::PlaceTask(uint32_t categoryId, CTaskBasic* task) {
  // The root was created with kNoId too, so a lookup with that value could answer the root. A task
  // without a category must end up with no owner instead, as does one whose stored id matches no
  // category.
  CCategory* category = categoryId != kNoId ? FindCategoryById(categoryId) : nullptr;
  if (category != nullptr) {
    category->AttachTask(task);
  } else {
    task->SetOwner(nullptr);
  }
}

void CCategoryMgr::OnTaskLoaded(uint32_t categoryId, CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  if (task == nullptr) return;
  if (!AreCategoriesLoaded()) {
    task->SetOwner(nullptr);
    pendingTasks_[categoryId].emplace_back(task);
    // A task stored under category 5 is closed to CanOpenTask until it is placed; one stored under
    // kNoId has no category to wait for and opens at once.
    if (categoryId != kNoId) unplacedTaskIds_.insert(task->GetTaskId());
    return;
  }
  PlaceTask(categoryId, task);
  OnTaskChanged(task, kChangePlacedAtLoad);
}

void CCategoryMgr::OnTaskMgrLoadedInitially() {
  owner_.DCheckCalledOnOwningThread();
  // The views placed every loaded task as it came; the manual ones now take
  // the order the category load read for them.
  storedViewOrders_.Apply();
  storedViewOrders_.Clear();
}

void CCategoryMgr::PlacePendingTasks() {
  owner_.DCheckCalledOnOwningThread();
  // Ascending category id, then arrival order: the map's own order.
  std::map<uint32_t, std::vector<ComPtr<CTaskBasic>>> pending = std::exchange(pendingTasks_, {});
  AddResidentTasks(pending);
  unplacedTaskIds_.clear();
  for (const auto& [categoryId, tasks] : pending) {
    for (const ComPtr<CTaskBasic>& task : tasks) {
      PlaceTask(categoryId, task.Get());
      OnTaskChanged(task.Get(), kChangePlacedAtLoad);
    }
  }
  state_ |= kCategoriesLoaded | kIdsValid;
}

size_t CCategoryMgr::GetPendingTaskCount(uint32_t categoryId) const {
  owner_.DCheckCalledOnOwningThread();
  auto found = pendingTasks_.find(categoryId);
  return found != pendingTasks_.end() ? found->second.size() : 0;
}

void CCategoryMgr::ReleaseTaskOwners(bool remember) {
  residentTasks_.clear();
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr) return;
  taskMgr->GetTaskCache().ForEachTask([&](CTaskCacheItem& item) {
    auto* task = dynamic_cast<CTaskBasic*>(&item);
    if (task == nullptr || task->IsSubTask()) return;
    CCategory* category = task->GetOwnerCategory();
    // Tasks without a category are recorded as well, under kNoId, because the next set of views
    // starts empty and has to be offered them again.
    if (remember) residentTasks_.emplace_back(task->GetTaskId(), category != nullptr ? category->Id() : kNoId);
    if (remember && category != nullptr) unplacedTaskIds_.insert(task->GetTaskId());
    if (category != nullptr) task->SetOwnerSilently(nullptr);
  });
  // The cache walks in no order; the tasks come back in id order.
  std::sort(residentTasks_.begin(), residentTasks_.end());
}

void CCategoryMgr::AddResidentTasks(std::map<uint32_t, std::vector<ComPtr<CTaskBasic>>>& pending) {
  CTaskMgr* taskMgr = GetTaskMgr();
  // The record is used up here, so a second call does not place the same tasks again.
  std::vector<std::pair<ULONGLONG, uint32_t>> resident = std::exchange(residentTasks_, {});
  if (taskMgr == nullptr || resident.empty()) return;
  // A parked entry wins over a remembered one. Task 7 parked under category 5 has no owner yet, so
  // ReleaseTaskOwners recorded it under kNoId; finding it in this set keeps its stored place, 5.
  std::unordered_set<CTaskBasic*> parked;
  for (const auto& [categoryId, tasks] : pending) {
    for (const ComPtr<CTaskBasic>& task : tasks) parked.insert(task.Get());
  }
  // Only ids were kept, without references, so a task destroyed in the meantime is simply not
  // found. One that has moved under a group since then is a sub-task now and is skipped. The
  // insert both tests for a duplicate and marks the task as taken.
  for (const auto& [taskId, categoryId] : resident) {
    auto* task = dynamic_cast<CTaskBasic*>(taskMgr->GetTaskCache().FindTask(taskId));
    if (task == nullptr || task->IsSubTask() || !parked.insert(task).second) continue;
    pending[categoryId].emplace_back(task);
  }
}

HRESULT CCategoryMgr::FireCategoryTaskInserted(ICategory* category, ITaskBasic** tasks, ULONG count) {
  owner_.DCheckCalledOnOwningThread();
  CBatchOperationJournal* journal = OpenBatchJournal();
  // When the journal does not take the record, the call falls through and the event fires at once,
  // so it is not lost.
  if (journal != nullptr && journal->RecordCategoryTasks(category, tasks, count, CBatchOperationJournal::kTaskInserted)) {
    return S_OK;
  }
  return categoryFirer_.FireTaskInserted(category, tasks, count);
}

HRESULT CCategoryMgr::FireCategoryTaskRemoved(ICategory* category, ITaskBasic** tasks, ULONG count) {
  owner_.DCheckCalledOnOwningThread();
  CBatchOperationJournal* journal = OpenBatchJournal();
  if (journal != nullptr && journal->RecordCategoryTasks(category, tasks, count, CBatchOperationJournal::kTaskRemoved)) {
    return S_OK;
  }
  return categoryFirer_.FireTaskRemoved(category, tasks, count);
}

CBatchOperationJournal* CCategoryMgr::OpenBatchJournal() const {
  CBatchOperationJournal* journal = driver_ != nullptr ? driver_->GetBatchOperationJournal() : nullptr;
  return journal != nullptr && journal->IsStarted() ? journal : nullptr;
}

CTaskMgr* CCategoryMgr::GetTaskMgr() const { return driver_ != nullptr ? driver_->GetTaskMgr() : nullptr; }

CCategory* CCategoryMgr::FindCurrentUserCategory() {
  owner_.DCheckCalledOnOwningThread();
  const WCHAR* userId = driver_ != nullptr ? driver_->GetUserId() : nullptr;
  // Null and empty both count as no current user. Without this, the search would run with an empty
  // name, which categories that have no user name could match.
  if (!root_ || userId == nullptr || userId[0] == 0) return nullptr;
  return root_->FindByUserName(userId);
}

bool CCategoryMgr::CanOpen(const CCategory& category) {
  owner_.DCheckCalledOnOwningThread();
  // Answered before the driver is asked, so ordinary categories open even without a driver or a
  // user.
  if (!category.IsInPrivateSubtree()) return true;
  const WCHAR* userId = driver_ != nullptr ? driver_->GetUserId() : nullptr;
  if (userId == nullptr || userId[0] == 0) return false;
  // Every private category on the way up to the root must match, not just the nearest. If one of
  // user A lies below one of user B, A passes the first comparison, fails the second and is
  // refused. driver_ cannot be null inside the loop, since userId came from it.
  for (const CCategory* c = &category; c != nullptr; c = c->Parent()) {
    if (!c->IsPrivate()) continue;
    if (c->UserNameText() != userId || c->GetAccountPassword() != driver_->GetUserPasswordDigest()) return false;
  }
  return true;
}

bool CCategoryMgr::CanOpenTask(const CTaskBasic& task) {
  owner_.DCheckCalledOnOwningThread();
  const CTaskBasic* group = task.GetOwnerGroupTask();
  const CTaskBasic& topLevel = group != nullptr ? *group : task;
  // Has to come before the owner is looked at: a waiting task has no owner, and the last line
  // would open it as a task without a category.
  if (unplacedTaskIds_.count(topLevel.GetTaskId()) != 0) return false;
  const CCategory* category = topLevel.GetOwnerCategory();
  return category == nullptr || CanOpen(*category);
}

void CCategoryMgr::OnPrivacyMayHaveChanged(const CCategory& category) {
  owner_.DCheckCalledOnOwningThread();
  CTaskMgr* taskMgr = GetTaskMgr();
  if (taskMgr == nullptr || !root_) return;
  // Gathered with references before any view is told, because the notices can reach sinks that
  // change the cache being walked.
  std::vector<ComPtr<CTaskBasic>> affected;
  taskMgr->GetTaskCache().ForEachTask([&](CTaskCacheItem& item) {
    auto* task = dynamic_cast<CTaskBasic*>(&item);
    if (task == nullptr) return;
    const CTaskBasic* group = task->GetOwnerGroupTask();
    // Climbs from the task's category, or its group's for a sub-task, towards the root. If
    // category 3 changed and the task sits in 9 below it, the climb goes 9, 3 and the task is
    // taken.
    for (const CCategory* c = (group != nullptr ? group : task)->GetOwnerCategory(); c != nullptr; c = c->Parent()) {
      if (c == &category) {
        affected.emplace_back(task);
        return;
      }
    }
  });
  for (const ComPtr<CTaskBasic>& task : affected) {
    aggregateViews_.NotifyTaskChanged(task.Get(), kChangeCategory);
    root_->Views().NotifyTaskChanged(task.Get(), kChangeCategory);
  }
}

HRESULT CCategoryMgr::PostCommand(std::unique_ptr<QzGlobal::CCommand> command) {
  owner_.DCheckCalledOnOwningThread();
  QzGlobal::CCommandMgr* commands = driver_ != nullptr ? driver_->GetCommandMgr() : nullptr;
  if (commands == nullptr || command == nullptr) {
    tessary::platform::LogCause("a category change cannot be stored: no command manager");
    return E_FAIL;
  }
  HRESULT result = commands->ExecuteCommand(command);
  // S_FALSE is a success code in COM and FAILED does not catch it, yet here it means the command
  // was not taken. It is turned into E_FAIL so that callers testing with FAILED notice.
  if (result == S_FALSE || FAILED(result)) {
    tessary::platform::LogCause("the command manager refused a category storage command");
    return FAILED(result) ? result : E_FAIL;
  }
  return S_OK;
}

HRESULT CCategoryMgr::CreateChildCategory(CCategory* parent, uint32_t index, const std::vector<uint32_t>& viewTypes,
                                          ComPtr<CCategory>& child) {
  owner_.DCheckCalledOnOwningThread();
  // Still unset means that no load has raised the counter yet, and an id given out now could
  // collide with a stored one.
  if (nextCategoryId_ == kNoId) return KRN_E_NOT_INITIALIZED;
  ComPtr<tessary::platform::ComObject<CCategory>> created;
  HRESULT result = tessary::platform::ComObject<CCategory>::Create(created, this, nextCategoryId_, viewTypes);
  if (FAILED(result)) return result;
  const uint32_t id = nextCategoryId_;
  // Moves the counter past the id just used. With 8 free, the child gets 8 and the counter goes to
  // 9; it stays there even if storing fails, so 8 is not given out again.
  UpdateNextCategoryId(id);
  // Attached before the command is built, because the command names the ids of the neighbours on
  // both sides. The returned position is used from here on, both for those lookups and for undoing
  // the insertion.
  size_t position = parent->AttachChild(ComPtr<CCategory>(created.Get()), index);
  // Its views follow once the row is stored; they take ids (and rows) only
  // once the load made the ids valid.
  result = PostCommand(BuildCreateChildCategoryCommand(driver_->GetConfigurationMgr(), id, parent->Id(),
                                                       parent->ChildIdBefore(position),
                                                       parent->ChildIdAfter(position)));
  if (FAILED(result)) {
    // A category only memory knows would vanish at the next start.
    parent->DetachChild(position);
    return result;
  }
  // Comes only after the command was taken, so no sink hears of a category that is then withdrawn.
  AnnounceNewCategory(*created.Get(), viewTypes, true);
  child = created.Get();
  return S_OK;
}

void CCategoryMgr::AnnounceNewCategory(CCategory& category, const std::vector<uint32_t>& viewTypes, bool storeViews) {
  // Fires ahead of the loop so that sinks know the category before its views appear.
  categoryFirer_.FireInitialized(&category);
  for (uint32_t type : viewTypes) {
    ComPtr<CCategoryView> view;
    if (storeViews) {
      category.Views().CreateViewAndStore(type, CCategoryView::kNoTag, u"", u"", view);
    } else {
      category.Views().CreateView(type, CCategoryView::kNoTag, u"", u"", view);
    }
  }
}

// Makes no check of the current user. An entry that passes the result to a client has to ask
// CanOpen itself, as GetCategoryFromId does.
CCategory* CCategoryMgr::FindCategoryById(uint32_t id) {
  owner_.DCheckCalledOnOwningThread();
  return root_ ? root_->FindById(id) : nullptr;
}

// The added reference belongs to the caller, who must release it. Neither pointer is checked here,
// so callers do that first.
HRESULT CCategoryMgr::HandOut(CCategory* category, ICategory** out) {
  *out = category;
  category->AddRef();
  return S_OK;
}

HRESULT CCategoryMgr::AttachListener(IUnknown* sink) {
  owner_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  bool any = managerFirer_.Attach(sink);
  // The Attach call stands to the left of || on purpose. With `any` first, a sink accepted by the
  // manager firer would never be offered to the other two. One accepting firer is enough for S_OK.
  any = categoryFirer_.Attach(sink) || any;
  any = viewFirer_.Attach(sink) || any;
  return any ? S_OK : GEN_E_NO_MATCHING_SINK;
}

HRESULT CCategoryMgr::DetachListener(IUnknown* sink) {
  owner_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  bool any = managerFirer_.Detach(sink);
  // The same order as in AttachListener, and for the same reason: with `any` first, the sink would
  // stay registered in the remaining firers.
  any = categoryFirer_.Detach(sink) || any;
  any = viewFirer_.Detach(sink) || any;
  return any ? S_OK : GEN_E_NO_MATCHING_SINK;
}

// Types above 4 have no filter: a category made with one could never get
// its views, so the list refuses them instead of storing them.
HRESULT CCategoryMgr::SetNecessaryCategoryViewType(const ULONG* aggregateTypes, ULONG aggregateCount,
                                                   const ULONG* categoryTypes, ULONG categoryCount) {
  owner_.DCheckCalledOnOwningThread();
  // Both lists are checked before either is replaced, so a refused call changes neither. A null
  // list passes and clears the stored one.
  if (!AllViewTypesKnown(aggregateTypes, aggregateCount) || !AllViewTypesKnown(categoryTypes, categoryCount))
    return E_INVALIDARG;
  aggregateViewTypes_ = TypeList(aggregateTypes, aggregateCount);
  categoryViewTypes_ = TypeList(categoryTypes, categoryCount);
  return S_OK;
}

HRESULT CCategoryMgr::GetNecessaryCategoryViewType(ULONG** aggregateTypes, ULONG* aggregateCount,
                                                   ULONG** categoryTypes, ULONG* categoryCount) {
  owner_.DCheckCalledOnOwningThread();
  if (aggregateTypes == nullptr && aggregateCount == nullptr && categoryTypes == nullptr && categoryCount == nullptr)
    return E_INVALIDARG;
  HRESULT result = HandOutTypes(aggregateViewTypes_, aggregateTypes, aggregateCount);
  if (FAILED(result)) return result;
  result = HandOutTypes(categoryViewTypes_, categoryTypes, categoryCount);
  // The first list has already been handed out at this point. It is freed and the caller's pointer
  // reset to null, so a failed call leaves nothing to release.
  if (FAILED(result) && aggregateTypes != nullptr) {
    delete[] std::exchange(*aggregateTypes, nullptr);
  }
  return result;
}

// Frees what GetNecessaryCategoryViewType handed out, with its allocator.
HRESULT CCategoryMgr::ReleaseNecessaryCategoryViewTypeData(ULONG* aggregateTypes, ULONG* categoryTypes) {
  owner_.DCheckCalledOnOwningThread();
  // delete[] accepts null, so the null handed out for an empty list can be passed back as it is.
  delete[] aggregateTypes;
  delete[] categoryTypes;
  return S_OK;
}

HRESULT CCategoryMgr::GetRootCategory(ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  // The target must start out null: writing over a pointer that still holds a reference would leak
  // that reference. The other getters here follow the same rule.
  if (category == nullptr || *category != nullptr) return E_INVALIDARG;
  if (!root_) return E_FAIL;
  return HandOut(root_.Get(), category);
}

HRESULT CCategoryMgr::FindCategory(const WCHAR* name, ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  if (name == nullptr || category == nullptr || *category != nullptr) return E_INVALIDARG;
  CCategory* found = root_ ? root_->FindByName(name, false) : nullptr;
  return found != nullptr ? HandOut(found, category) : E_FAIL;
}

HRESULT CCategoryMgr::GetCategoryFromId(ULONG id, ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  if (category == nullptr || *category != nullptr) return E_INVALIDARG;
  CCategory* found = FindCategoryById(id);
  if (found == nullptr) return E_FAIL;
  if (!CanOpen(*found)) return E_ACCESSDENIED;
  return HandOut(found, category);
}

HRESULT CCategoryMgr::GetCurrentUserCategory(ICategory** category) {
  owner_.DCheckCalledOnOwningThread();
  if (category == nullptr || *category != nullptr) return E_INVALIDARG;
  const WCHAR* userId = driver_ != nullptr ? driver_->GetUserId() : nullptr;
  if (!root_ || userId == nullptr || userId[0] == 0) return E_FAIL;
  CCategory* found = FindCurrentUserCategory();
  if (found == nullptr) {
    ComPtr<CCategory> created;
    // Made on first request, directly under the root. The braces give a list with one element,
    // type 0, so this category gets that single view and not the configured categoryViewTypes_.
    HRESULT result = CreateChildCategory(root_.Get(), kNoId, {0}, created);
    if (FAILED(result)) return result;
    categoryFirer_.FireChildCreated(root_.Get(), created.Get());
    created->SetName(u"Private");
    created->SetDescription(u"Private space");
    // CanOpen compares the user name and the password digest, so both must be set before the check
    // below; with the name alone, the user would be refused the category just made.
    created->SetUserName(userId);
    created->SetAccountPassword(driver_->GetUserPasswordDigest());
    found = created.Get();
  }
  // Also covers a category that already existed: if its stored password differs from the user's
  // current digest, the call fails and no second category is made.
  if (!CanOpen(*found)) return E_FAIL;
  return HandOut(found, category);
}

}  // namespace QzTessary
