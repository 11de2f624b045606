/*
 * Implements a node in a tree of task categories: its ordered children, its texts and passwords,
 * and the views over its tasks. A change is packed into a storage command and handed to the
 * manager through Post, then the views, the manager and the event firer are told. Tasks are not
 * held here: each task carries an owner pointer, and CollectTasks asks the task manager for those
 * that point at this node. The root stands for tasks with no owner, so it is written as a null
 * owner throughout. TearDown cuts the link to the manager, after which Post refuses with
 * KRN_E_OBJECT_DETACHED.
 */
#include "category/CCategory.h"

#include <algorithm>
#include <new>

#include "category/CCategoryMgr.h"
#include "category/CEnumCategory.h"
#include "category/CategoryCommands.h"
#include "category/scheduler/RunOwnerSchedule.h"
#include "foundation/storage/CategoryPasswordCodec.h"
#include "platform/com/ComObject.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/CTaskMgr.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

using tessary::platform::ComPtr;

// An out pointer must arrive already set to null. A caller that passes a variable still holding an
// object is refused, so a live reference is not overwritten and lost.
template <class T>
bool IsNullInitialisedOut(T** out) {
  return out != nullptr && *out == nullptr;
}

// The kernel's task behind `task`, or null for a foreign object.
CTaskBasic* TaskFromInterface(ITaskBasic* task) {
  // The query for IID_NULL asks an object for its implementation pointer instead of an interface;
  // an object that does not answer it counts as foreign. The pointer is used as borrowed, and
  // nothing here releases it.
  void* implementation = nullptr;
  if (task == nullptr || FAILED(task->QueryInterface(IID_NULL, &implementation))) return nullptr;
  return static_cast<CTaskBasic*>(implementation);
}

// Tasks a category may take: the kernel's own top-level tasks that are not
// in background mode. A group's sub-task stays with its group.
bool CanJoinCategory(const CTaskBasic* task) {
  return task != nullptr && !task->IsSubTask() && (task->GetFlags() & CTaskBasic::kBackground) == 0;
}

// DetachTask and InsertTask report kChangeCategory for a real move. AttachTask reports
// kChangePlacedAtLoad, and to this category's views alone, so the manager hears nothing of it from
// there.
constexpr uint32_t kChangeCategory = 0x40000;
constexpr uint32_t kChangePlacedAtLoad = 0x80000;

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CCategory::InterfaceMap() {
  // The array is static because the returned span only points at it; a local array would be gone
  // when the caller reads the span.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CCategory, ICategory>(),
      tessary::platform::ImplementationEntry<CCategory>(),
  };
  return kMap;
}

CCategory::CCategory(CCategoryMgr* manager, uint32_t id, std::vector<uint32_t> viewTypes)
    : id_(id), viewTypes_(std::move(viewTypes)), manager_(manager), views_(manager, this) {}

// Turns a host's interface pointer into the class behind it, or null for a null or foreign one.
// The object may belong to another tree, which is why InsertChild looks its id up again.
CCategory* CCategory::FromInterface(ICategory* category) {
  void* implementation = nullptr;
  if (category == nullptr || FAILED(category->QueryInterface(IID_NULL, &implementation))) return nullptr;
  return static_cast<CCategory*>(implementation);
}

// Walks from this category up to the root, itself included, so a category that is not private
// still counts as inside when an ancestor is.
bool CCategory::IsInPrivateSubtree() const {
  for (const CCategory* c = this; c != nullptr; c = c->parent_) {
    if (c->IsPrivate()) return true;
  }
  return false;
}

// Depth first, a category before its children and the children in their order; null when the whole
// subtree lacks the id.
CCategory* CCategory::FindById(uint32_t id) {
  if (id_ == id) return this;
  for (const ComPtr<CCategory>& child : children_) {
    if (CCategory* found = child->FindById(id)) return found;
  }
  return nullptr;
}

// A private category ends the search of its branch when includePrivate is false: its children are
// not looked at either, even those that are not private themselves.
CCategory* CCategory::FindByName(std::u16string_view name, bool includePrivate) {
  if (IsPrivate() && !includePrivate) return nullptr;
  if (name_ == name) return this;
  for (const ComPtr<CCategory>& child : children_) {
    if (CCategory* found = child->FindByName(name, includePrivate)) return found;
  }
  return nullptr;
}

CCategory* CCategory::FindByUserName(std::u16string_view userName) {
  if (userName_ == userName) return this;
  for (const ComPtr<CCategory>& child : children_) {
    if (CCategory* found = child->FindByUserName(userName)) return found;
  }
  return nullptr;
}

// An index past the end appends: with 3 children, index 9 lands at 3. The returned position is
// where the child really is, and callers must use it instead of the index they passed.
size_t CCategory::AttachChild(ComPtr<CCategory> child, uint32_t index) {
  size_t position = std::min<size_t>(index, children_.size());
  // The parent link is set first, since the move into the list on the next line leaves `child`
  // empty.
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), std::move(child));
  return position;
}

// The position must be below the child count; nothing is checked here. The returned pointer
// carries the list's reference, so dropping it may free the child.
ComPtr<CCategory> CCategory::DetachChild(size_t position) {
  ComPtr<CCategory> child = std::move(children_[position]);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(position));
  child->parent_ = nullptr;
  return child;
}

// This and ChildIdAfter give the neighbours that the storage commands record, with kNoCategoryId
// at either end. Both read the current list, so a caller that needs the old neighbours must ask
// before it detaches or reorders.
uint32_t CCategory::ChildIdBefore(size_t position) const {
  return position == 0 ? kNoCategoryId : children_[position - 1]->id_;
}

uint32_t CCategory::ChildIdAfter(size_t position) const {
  return position + 1 < children_.size() ? children_[position + 1]->id_ : kNoCategoryId;
}

CCategoryMgr* CCategory::LiveManager() const { return manager_; }

// Takes the command over even when it fails. Success also proves that the manager is there, which
// the setters rely on when they use manager_ afterwards without a check.
HRESULT CCategory::Post(std::unique_ptr<QzGlobal::CCommand> command) {
  CCategoryMgr* manager = LiveManager();
  if (manager == nullptr) return KRN_E_OBJECT_DETACHED;
  return manager->PostCommand(std::move(command));
}

// Fills the fields from values already in storage, so it posts no command and fires no event,
// unlike the setters.
void CCategory::RestoreStoredFields(StoredFields fields) {
  owner_.DCheckCalledOnOwningThread();
  name_ = std::move(fields.name);
  description_ = std::move(fields.description);
  defaultPath_ = std::move(fields.defaultPath);
  iconIndex_ = fields.iconIndex;
  iconPath_ = std::move(fields.iconPath);
  userName_ = std::move(fields.userName);
  // The text password is stored protected. When it does not unprotect, password_ holds no value
  // and GetPassword refuses, which keeps an unreadable password apart from an empty one.
  password_ = CCategoryPasswordCodec::Unprotect(fields.password);
  accountPassword_ = std::move(fields.accountPassword);
  passwordV2_ = std::move(fields.passwordV2);
}

// Can be set once: a second digest, or an empty one, answers false and changes nothing. The member
// follows only after the command is accepted, so a failed call can be tried again.
bool CCategory::SetAccountPassword(const std::vector<uint8_t>& digest) {
  owner_.DCheckCalledOnOwningThread();
  if (!accountPassword_.empty() || digest.empty()) return false;
  if (FAILED(Post(BuildSetCategoryColumnCommand(CategoryColumn::kAccountPassword, id_, QzGlobal::CStorageValue(digest)))))
    return false;
  accountPassword_ = digest;
  return true;
}

// Places a task without writing its row or firing an insertion event; InsertTask is the path that
// does both.
void CCategory::AttachTask(CTaskBasic* task) {
  owner_.DCheckCalledOnOwningThread();
  task->SetOwner(IsRoot() ? nullptr : static_cast<ICategory*>(this));
  views_.NotifyTaskChanged(task, kChangePlacedAtLoad);
}

// Leaves the task with the root, in memory only; the caller has to post the matching row change.
// `quiet` spares the manager's notice, while the views are told in either case.
void CCategory::DetachTask(CTaskBasic* task, bool quiet) {
  owner_.DCheckCalledOnOwningThread();
  task->SetOwner(nullptr);
  views_.NotifyTaskChanged(task, kChangeCategory);
  if (!quiet && manager_ != nullptr) manager_->OnTaskChanged(task, kChangeCategory);
}

// With children means one level down, not the whole subtree, in contrast to HasTask, which
// recurses. Without a manager or a task manager the answer is empty.
std::vector<ComPtr<CTaskBasic>> CCategory::CollectTasks(bool withChildren) {
  owner_.DCheckCalledOnOwningThread();
  CTaskMgr* taskMgr = manager_ != nullptr ? manager_->GetTaskMgr() : nullptr;
  if (taskMgr == nullptr) return {};
  // The root owns the tasks that have no category.
  std::vector<ComPtr<CTaskBasic>> tasks = taskMgr->CollectTasksByOwner(IsRoot() ? nullptr : this);
  if (!withChildren) return tasks;
  for (const ComPtr<CCategory>& child : children_) {
    // A closed child is passed over silently, so its tasks are missing from the result instead of
    // failing the call. manager_ cannot be null here, since taskMgr came from it.
    if (!manager_->CanOpen(*child)) continue;
    for (ComPtr<CTaskBasic>& task : taskMgr->CollectTasksByOwner(child.Get())) tasks.push_back(std::move(task));
  }
  return tasks;
}

// For children A (holding x) and B the events run: A uninitializing, x uninitializing, x
// uninitialized, A uninitialized, then the same pair for B. The manager link goes last because
// those events are fired through it.
void CCategory::TearDown() {
  while (!children_.empty()) {
    // This second reference keeps the child alive for the final event, after DetachChild has given
    // up the list's own.
    ComPtr<CCategory> child(children_.front());
    if (manager_ != nullptr) manager_->CategoryFirer().FireUninitializing(child.Get());
    child->TearDown();
    DetachChild(0);
    if (manager_ != nullptr) manager_->CategoryFirer().FireUninitialized(child.Get());
  }
  views_.Clear();
  views_.DetachSite();
  manager_ = nullptr;
}

void CCategory::RunDownloadSchedule() {
  RunOwnerSchedule(views_);
  for (const auto& child : children_) child->RunDownloadSchedule();
}

void CCategory::UpdateViewOrders() {
  views_.UpdateViewOrders();
  for (const auto& child : children_) child->UpdateViewOrders();
}

HRESULT CCategory::GetId(ULONG* id) {
  owner_.DCheckCalledOnOwningThread();
  if (id == nullptr) return E_INVALIDARG;
  *id = id_;
  return S_OK;
}

// The root has no parent and answers E_FAIL. Otherwise the caller gets a reference of its own to
// release.
HRESULT CCategory::GetParent(ICategory** parent) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(parent)) return E_INVALIDARG;
  if (parent_ == nullptr) return E_FAIL;
  *parent = parent_;
  parent_->AddRef();
  return S_OK;
}

// The position among all siblings, closed ones included. The root answers 0 with S_OK, so 0 alone
// does not tell a root from a first child.
HRESULT CCategory::GetIndex(ULONG* index) {
  owner_.DCheckCalledOnOwningThread();
  if (index == nullptr) return E_INVALIDARG;
  *index = 0;
  if (parent_ == nullptr) return S_OK;
  const auto& siblings = parent_->children_;
  auto found = std::find_if(siblings.begin(), siblings.end(), [&](const ComPtr<CCategory>& c) { return c.Get() == this; });
  *index = static_cast<ULONG>(found - siblings.begin());
  return S_OK;
}

HRESULT CCategory::CreateChild(ULONG index, ICategory** child) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(child)) return E_INVALIDARG;
  CCategoryMgr* manager = LiveManager();
  if (manager == nullptr) return KRN_E_OBJECT_DETACHED;
  ComPtr<CCategory> created;
  HRESULT result = manager->CreateChildCategory(this, index, manager->CategoryViewTypes(), created);
  if (FAILED(result)) return result;
  // The event goes out while `created` still holds its reference; only then does that reference
  // pass to the caller.
  manager->CategoryFirer().FireChildCreated(this, created.Get());
  *child = created.Detach();
  return S_OK;
}

// Only a child with no children and empty views can go. The row change is posted before anything
// moves in memory, so a refused command leaves the tree as it was.
HRESULT CCategory::DestroyChild(ULONG index) {
  owner_.DCheckCalledOnOwningThread();
  if (index >= children_.size()) return KRN_E_INVALID_CHILD_INDEX;
  CCategoryMgr* manager = LiveManager();
  if (manager == nullptr) return KRN_E_OBJECT_DETACHED;
  // Keeps the child alive past DetachChild, for the destroyed event that follows it.
  ComPtr<CCategory> child(children_[index]);
  if (!manager->CanOpen(*child)) return E_ACCESSDENIED;
  if (!child->children_.empty() || !child->views_.IsEmpty()) return KRN_E_CHILD_NOT_EMPTY;
  // The child's tasks would keep an owner link to a freed category: they
  // fall to the root, and their rows say so in the same savepoint.
  const std::vector<ComPtr<CTaskBasic>> dropped = child->CollectTasks(false);
  std::vector<TaskCategoryLink> links;
  for (const ComPtr<CTaskBasic>& task : dropped) links.push_back({task->GetTaskId(), kNoCategoryId});
  // The neighbours are read while the child is still in the list, so that storage can close the
  // gap: destroying index 1 of ids 7, 8, 9 passes 8 with 7 before and 9 after.
  auto command = BuildDestroyChildCategoryCommand(child->id_, ChildIdBefore(index), ChildIdAfter(index));
  AppendTaskCategoryStatements(*command, links);
  HRESULT result = Post(std::move(command));
  if (FAILED(result)) return result;
  manager->CategoryFirer().FireChildDestroying(this, child.Get());
  for (const ComPtr<CTaskBasic>& task : dropped) child->DetachTask(task.Get(), false);
  // The destroy command deleted the view rows with the category's.
  child->views_.Clear();
  child->views_.DetachSite();
  DetachChild(index);
  manager->CategoryFirer().FireChildDestroyed(this, child.Get());
  return S_OK;
}

HRESULT CCategory::InsertChild(ICategory** categories, ULONG count, ULONG index) {
  owner_.DCheckCalledOnOwningThread();
  if (categories == nullptr || count == 0) return E_INVALIDARG;
  CCategoryMgr* manager = LiveManager();
  if (manager == nullptr) return KRN_E_OBJECT_DETACHED;
  // Each element as the tree knows it; the root, this category or one above
  // it would make the tree a cycle, so nothing moves when any is named.
  std::vector<CCategory*> moving;
  for (ULONG i = 0; i < count; ++i) {
    CCategory* given = FromInterface(categories[i]);
    CCategory* found = given != nullptr ? manager->FindCategoryById(given->id_) : nullptr;
    // A null, foreign or unknown element is skipped, while an element that would form a cycle
    // refuses the whole call.
    if (found == nullptr) continue;
    for (const CCategory* c = this; c != nullptr; c = c->parent_) {
      if (c == found) return E_INVALIDARG;
    }
    if (found->parent_ == nullptr) return E_INVALIDARG;
    moving.push_back(found);
  }
  std::vector<CCategoryChangedRelations> relations;
  uint32_t at = index;
  for (CCategory* category : moving) {
    CCategory* oldParent = category->parent_;
    ULONG oldPosition = 0;
    category->GetIndex(&oldPosition);
    // Old neighbours are taken before the move and new ones after it. Moving X out of A, X, B to
    // index 1 of C, D records A and B as old, C and D as new.
    CCategoryChangedRelations record{category->id_, oldParent->ChildIdBefore(oldPosition),
                                     oldParent->ChildIdAfter(oldPosition), id_, kNoCategoryId, kNoCategoryId};
    // The child leaves its old list before it is inserted, so within the same parent the index
    // counts the list without it: moving A in A, B, C to index 2 gives B, C, A.
    size_t landed = AttachChild(oldParent->DetachChild(oldPosition), at);
    record.newPreviousId = ChildIdBefore(landed);
    record.newNextId = ChildIdAfter(landed);
    relations.push_back(record);
    // The next category goes right behind this one, which keeps the caller's order.
    at = static_cast<uint32_t>(landed + 1);
  }
  if (!relations.empty()) {
    HRESULT result = Post(BuildInsertChildCategoryCommand(relations));
    if (FAILED(result)) return result;
  }
  // Under a private parent, or out from under one, their tasks change sides.
  for (const CCategory* category : moving) manager->OnPrivacyMayHaveChanged(*category);
  manager->CategoryFirer().FireChildInserted(this, categories, count);
  return S_OK;
}

// The index runs over every child, closed ones too; a closed one answers E_ACCESSDENIED instead of
// shifting those behind it. GetChildCount leaves closed children out of its number.
HRESULT CCategory::GetChild(ULONG index, ICategory** child) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(child)) return E_INVALIDARG;
  if (index >= children_.size()) return GEN_E_NOT_FOUND;
  CCategory* found = children_[index].Get();
  if (manager_ != nullptr && !manager_->CanOpen(*found)) return E_ACCESSDENIED;
  *child = found;
  found->AddRef();
  return S_OK;
}

HRESULT CCategory::GetChildCount(ULONG* count) {
  owner_.DCheckCalledOnOwningThread();
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<ULONG>(std::count_if(children_.begin(), children_.end(), [&](const ComPtr<CCategory>& child) {
    return manager_ == nullptr || manager_->CanOpen(*child);
  }));
  return S_OK;
}

// Leaves out private children even when they are open, whereas GetChild and GetChildCount go by
// CanOpen.
HRESULT CCategory::EnumChild(IEnumCategory** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(enumerator)) return E_INVALIDARG;
  std::vector<ComPtr<ICategory>> visible;
  for (const ComPtr<CCategory>& child : children_) {
    if (!child->IsPrivate()) visible.emplace_back(child.Get());
  }
  return FAILED(CEnumCategory::Create(std::move(visible), 0, enumerator)) ? E_FAIL : S_OK;
}

// Gathers the chosen children into one block, in their present order whatever the order of
// `indexes`, and puts it at `target`. Every index is checked before the list changes, and a single
// bad, repeated or closed one refuses the call.
HRESULT CCategory::MoveChild(const ULONG* indexes, ULONG count, ULONG target) {
  owner_.DCheckCalledOnOwningThread();
  if (indexes == nullptr || count == 0) return E_INVALIDARG;
  const size_t size = children_.size();
  std::vector<bool> selected(size, false);
  for (ULONG i = 0; i < count; ++i) {
    if (indexes[i] >= size) return GEN_E_NOT_FOUND;
    if (selected[indexes[i]]) return E_INVALIDARG;  // the block rule has no place for a child twice
    if (manager_ != nullptr && !manager_->CanOpen(*children_[indexes[i]])) return E_ACCESSDENIED;
    selected[indexes[i]] = true;
  }
  if (target >= size) return E_FAIL;
  // Storage keeps each child's next id, so the old links are noted now and compared with the new
  // ones below.
  std::vector<uint32_t> nextBefore;
  for (size_t i = 0; i < size; ++i) nextBefore.push_back(ChildIdAfter(i));
  std::deque<ComPtr<CCategory>> block;
  std::deque<ComPtr<CCategory>> others;
  size_t atOrBeforeTarget = 0;
  for (size_t i = 0; i < size; ++i) {
    if (selected[i]) {
      if (i <= target) ++atOrBeforeTarget;
      block.push_back(children_[i]);
    } else {
      others.push_back(children_[i]);
    }
  }
  // When chosen children stand at or before the target, those are taken out first and the start
  // moves back to match. Moving 0 and 1 of A, B, C, D, E to target 3 gives 3 - 2 + 1 = 2, hence C,
  // D, A, B, E. Moving 4 to target 1 has none before it, starts at 1 and gives A, E, B, C, D.
  size_t start = atOrBeforeTarget == 0 ? target : target - atOrBeforeTarget + 1;
  start = std::min(start, others.size());
  others.insert(others.begin() + static_cast<std::ptrdiff_t>(start), block.begin(), block.end());
  std::vector<uint32_t> idsBefore;
  for (const ComPtr<CCategory>& child : children_) idsBefore.push_back(child->id_);
  // The new order goes in before the comparison because ChildIdAfter reads children_. The old list
  // is kept to be put back if the command is refused.
  std::deque<ComPtr<CCategory>> previous = std::exchange(children_, std::move(others));
  std::vector<CategoryNextLink> changes;
  for (size_t i = 0; i < size; ++i) {
    uint32_t id = children_[i]->id_;
    size_t old = static_cast<size_t>(std::find(idsBefore.begin(), idsBefore.end(), id) - idsBefore.begin());
    // Only changed links are written. Going from A, B, C, D, E to C, D, A, B, E touches two rows:
    // B now leads to E, and D to A. An unchanged order posts nothing.
    if (nextBefore[old] != ChildIdAfter(i)) changes.push_back({id, ChildIdAfter(i)});
  }
  if (changes.empty()) return S_OK;
  HRESULT result = Post(BuildMoveChildCategoryCommand(changes));
  if (FAILED(result)) {
    children_ = std::move(previous);
    return result;
  }
  return S_OK;
}

HRESULT CCategory::InsertTask(ITaskBasic** tasks, ULONG count) {
  owner_.DCheckCalledOnOwningThread();
  if (tasks == nullptr || count == 0) return E_INVALIDARG;
  CCategoryMgr* manager = LiveManager();
  if (manager == nullptr) return KRN_E_OBJECT_DETACHED;
  // All or nothing: a foreign object, a group's sub-task or a background
  // task refuses the whole call before anything moves.
  std::vector<std::pair<ITaskBasic*, CTaskBasic*>> moving;
  std::vector<TaskCategoryLink> links;
  for (ULONG i = 0; i < count; ++i) {
    // Null elements are skipped, unlike foreign ones, which refuse the call.
    if (tasks[i] == nullptr) continue;
    CTaskBasic* task = TaskFromInterface(tasks[i]);
    if (!CanJoinCategory(task)) return E_INVALIDARG;
    // Moving a closed task out of a private category would publish it.
    if (!manager->CanOpenTask(*task)) return E_ACCESSDENIED;
    moving.emplace_back(tasks[i], task);
    links.push_back({task->GetTaskId(), id_});
  }
  if (!links.empty()) {
    HRESULT result = Post(BuildCategoryInsertTaskCommand(links));
    if (FAILED(result)) return result;
  }
  for (auto [given, task] : moving) {
    // A task that was with the root has no owner category, so it gets no removal events. For the
    // others, removing fires while the old owner is still set and removed fires after DetachTask
    // has cleared it.
    if (CCategory* old = task->GetOwnerCategory()) {
      manager->CategoryFirer().FireTaskRemoving(old, &given, 1);
      old->DetachTask(task, false);
      manager->FireCategoryTaskRemoved(old, &given, 1);
    }
    task->SetOwner(IsRoot() ? nullptr : static_cast<ICategory*>(this));
    manager->OnTaskChanged(task, kChangeCategory);
  }
  return manager->FireCategoryTaskInserted(this, tasks, count);
}

// Goes by the views, not by CollectTasks. Any nonzero argument searches the whole subtree except
// closed branches, and the answer is S_OK or S_FALSE, both of which pass SUCCEEDED, so compare the
// value itself.
HRESULT CCategory::HasTask(ULONG withDescendants) {
  owner_.DCheckCalledOnOwningThread();
  if (!views_.IsEmpty()) return S_OK;
  if (withDescendants == 0) return S_FALSE;
  for (const ComPtr<CCategory>& child : children_) {
    if (manager_ != nullptr && !manager_->CanOpen(*child)) continue;
    if (child->HasTask(withDescendants) == S_OK) return S_OK;
  }
  return S_FALSE;
}

// Each element carries a reference of its own, which the caller releases;
// FreeTaskArray frees the array alone.
HRESULT CCategory::GetAllTask(ULONG withChildren, ITaskBasic*** tasks, ULONG* count) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(tasks) || count == nullptr) return E_INVALIDARG;
  *count = 0;
  std::vector<ComPtr<CTaskBasic>> collected = CollectTasks(withChildren != 0);
  // No tasks is S_FALSE with a null array and a count of 0, so there is nothing to free.
  if (collected.empty()) return S_FALSE;
  ITaskBasic** array = new (std::nothrow) ITaskBasic*[collected.size()];
  if (array == nullptr) return E_OUTOFMEMORY;
  // Detach hands each collected reference to the array without a further AddRef.
  for (size_t i = 0; i < collected.size(); ++i) array[i] = collected[i].Detach();
  *tasks = array;
  *count = static_cast<ULONG>(collected.size());
  return S_OK;
}

HRESULT CCategory::FreeTaskArray(ITaskBasic** tasks) {
  owner_.DCheckCalledOnOwningThread();
  if (tasks == nullptr) return E_INVALIDARG;
  delete[] tasks;
  return S_OK;
}

// No tasks still gives an enumerator and S_OK, where GetAllTask answers S_FALSE.
HRESULT CCategory::EnumTask(ULONG withChildren, IEnumTask** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(enumerator)) return E_INVALIDARG;
  ComPtr<CEnumTask> created;
  if (FAILED(CEnumTask::Create(created))) return E_FAIL;
  for (const ComPtr<CTaskBasic>& task : CollectTasks(withChildren != 0)) created->AddItem(task->GetCacheUnknown());
  *enumerator = created.Detach();
  return S_OK;
}

// The shared path of the text setters: the command is posted first, then the member changes, then
// the event fires, so a listener reads the new value and a failed post leaves the old one.
HRESULT CCategory::SetText(std::u16string& field, const WCHAR* value, CategoryColumn column, TextEvent event) {
  owner_.DCheckCalledOnOwningThread();
  if (value == nullptr) return E_INVALIDARG;
  // The same text again is a success with no command and no event, and it succeeds even after the
  // manager is gone.
  if (field == value) return S_OK;
  std::u16string stored = value;
  HRESULT result =
      Post(BuildSetCategoryColumnCommand(column, id_, QzGlobal::CStorageValue(stored)));
  if (FAILED(result)) return result;
  field = value;
  QzGlobal::CCategoryEventFirer& firer = manager_->CategoryFirer();
  switch (event) {
    case TextEvent::kName:
      firer.FireNameChanged(this);
      break;
    case TextEvent::kDescription:
      firer.FireDescriptionChanged(this);
      break;
    case TextEvent::kDefaultPath:
      firer.FireDefaultPathChanged(this);
      break;
    case TextEvent::kIconPath:
      firer.FireIconPathChanged(this);
      break;
    case TextEvent::kNone:
      break;
  }
  return S_OK;
}

// Copies by length, not up to a terminator. The caller owns the BSTR and frees it with
// SysFreeString.
HRESULT CCategory::GetText(const std::u16string& field, BSTR* out) const {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(out)) return E_INVALIDARG;
  *out = SysAllocStringLen(field.data(), static_cast<UINT>(field.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CCategory::SetName(const WCHAR* name) {
  return SetText(name_, name, CategoryColumn::kName, TextEvent::kName);
}
HRESULT CCategory::GetName(BSTR* name) { return GetText(name_, name); }
HRESULT CCategory::SetDescription(const WCHAR* description) {
  return SetText(description_, description, CategoryColumn::kDescription, TextEvent::kDescription);
}
HRESULT CCategory::GetDescription(BSTR* description) { return GetText(description_, description); }
HRESULT CCategory::SetDefaultPath(const WCHAR* path) {
  return SetText(defaultPath_, path, CategoryColumn::kDefaultPath, TextEvent::kDefaultPath);
}
HRESULT CCategory::GetDefaultPath(BSTR* path) { return GetText(defaultPath_, path); }
HRESULT CCategory::SetIconPath(const WCHAR* path) {
  return SetText(iconPath_, path, CategoryColumn::kIconPath, TextEvent::kIconPath);
}
HRESULT CCategory::GetIconPath(BSTR* path) { return GetText(iconPath_, path); }
HRESULT CCategory::SetUserName(const WCHAR* name) {
  // Taken before the change, because the user name may decide privacy. Under a private parent the
  // answer is true both before and after, so the manager is not told.
  const bool wasPrivate = IsInPrivateSubtree();
  HRESULT result = SetText(userName_, name, CategoryColumn::kUserName, TextEvent::kNone);
  if (SUCCEEDED(result) && IsInPrivateSubtree() != wasPrivate) manager_->OnPrivacyMayHaveChanged(*this);
  return result;
}
HRESULT CCategory::GetUserName(BSTR* name) { return GetText(userName_, name); }

HRESULT CCategory::SetIconIndex(ULONG index) {
  owner_.DCheckCalledOnOwningThread();
  if (index == iconIndex_) return S_OK;
  // The unsigned index is stored as a signed 32-bit value, so 0xFFFFFFFF goes into the row as -1.
  HRESULT result = Post(BuildSetCategoryColumnCommand(CategoryColumn::kIconIndex, id_,
                                                      QzGlobal::CStorageValue(static_cast<int32_t>(index))));
  if (FAILED(result)) return result;
  iconIndex_ = index;
  manager_->CategoryFirer().FireIconIndexChanged(this);
  return S_OK;
}

HRESULT CCategory::GetIconIndex(ULONG* index) {
  owner_.DCheckCalledOnOwningThread();
  if (index == nullptr) return E_INVALIDARG;
  *index = iconIndex_;
  return S_OK;
}

// The text password is stored only in protected form; when it cannot be
// protected (no user key) it is not stored at all, and the category keeps
// the old one.
HRESULT CCategory::SetPassword(const WCHAR* password) {
  owner_.DCheckCalledOnOwningThread();
  if (password == nullptr) return E_INVALIDARG;
  // An optional without a value equals no text, so a password that could not be read back can
  // still be replaced by any new one, even an empty one.
  if (password_ == std::u16string_view(password)) return S_OK;
  std::optional<std::u16string> stored = CCategoryPasswordCodec::Protect(password);
  if (!stored) {
    tessary::platform::LogCause("the category password cannot be protected; it is not stored");
    return E_FAIL;
  }
  HRESULT result = Post(BuildSetCategoryColumnCommand(CategoryColumn::kPassword, id_, QzGlobal::CStorageValue(*stored)));
  if (FAILED(result)) return result;
  password_ = password;
  return S_OK;
}

// A password that cannot be read back fails, so that no check on it passes.
HRESULT CCategory::GetPassword(BSTR* password) {
  if (!password_) {
    tessary::platform::LogCause("the category password does not unprotect; it is refused");
    return E_ACCESSDENIED;
  }
  return GetText(*password_, password);
}

// Null bytes with length 0 are allowed and clear the value; null with a length is refused.
HRESULT CCategory::SetPasswordV2(const BYTE* bytes, ULONG length) {
  owner_.DCheckCalledOnOwningThread();
  if (bytes == nullptr && length > 0) return E_INVALIDARG;
  std::vector<uint8_t> value(bytes, bytes + length);
  if (value == passwordV2_) return S_OK;
  // An empty value is posted as a default storage value, not as an empty byte vector. The member
  // changes only once the command is accepted.
  HRESULT result = Post(BuildSetCategoryColumnCommand(
      CategoryColumn::kPasswordV2, id_, value.empty() ? QzGlobal::CStorageValue() : QzGlobal::CStorageValue(value)));
  if (FAILED(result)) return result;
  passwordV2_ = std::move(value);
  return S_OK;
}

// With no value set the answer is S_OK, a null pointer and length 0, so callers must look at the
// length. Otherwise they get a copy of their own.
HRESULT CCategory::GetPasswordV2(BYTE** bytes, ULONG* length) {
  owner_.DCheckCalledOnOwningThread();
  if (!IsNullInitialisedOut(bytes) || length == nullptr) return E_INVALIDARG;
  *length = 0;
  if (passwordV2_.empty()) return S_OK;
  BYTE* copy = new (std::nothrow) BYTE[passwordV2_.size()];
  if (copy == nullptr) return KRN_E_ALLOCATION_FAILED;
  std::copy(passwordV2_.begin(), passwordV2_.end(), copy);
  *bytes = copy;
  *length = static_cast<ULONG>(passwordV2_.size());
  return S_OK;
}

// Pairs with the new[] in GetPasswordV2; a buffer from any other allocator must not be passed.
// Null is refused, so the empty answer of GetPasswordV2 needs no call here.
HRESULT CCategory::FreePasswordV2(BYTE* bytes) {
  owner_.DCheckCalledOnOwningThread();
  if (bytes == nullptr) return E_INVALIDARG;
  delete[] bytes;
  return S_OK;
}

}  // namespace QzTessary
