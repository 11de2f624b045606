/*
 * Keeps the tasks by id and moves them between pinned and released states. Only the id map owns a
 * reference; the lists and the running-slot set hold bare pointers, so a task must leave them
 * before its reference is released. Registering a task pins it or starts its release wait, Unpin
 * starts that wait once no pin is left, and LowerLoadLevels takes the tasks whose wait is over
 * from the front of the released list.
 */
#include "taskmgr/CTaskCache.h"

#include <utility>

#include "platform/log/DiagnosticLog.h"
#include "platform/time/TimeFunctions.h"
#include "taskmgr/CEnumTask.h"
#include "taskmgr/CTaskIdAllocator.h"

namespace QzTessary {

void CTaskCache::PositionedList::Append(CTaskCacheItem* task) {
  // A task already listed keeps its place; MarkReleased erases first because it wants the back.
  if (Contains(task)) return;
  // Iterators of a std::list stay valid while other elements come and go, which is why a position
  // can be stored.
  positions_.Set(task, items_.insert(items_.end(), task));
}

bool CTaskCache::PositionedList::Erase(CTaskCacheItem* task) {
  const auto* found = positions_.Find(task);
  if (found == nullptr) return false;
  // The position is read from the map entry, so the entry can only be erased afterwards.
  items_.erase(*found);
  positions_.Erase(task);
  return true;
}

void CTaskCache::PositionedList::Clear() {
  items_.clear();
  positions_.Clear();
}

CTaskCacheItem* CTaskCache::FindTask(ULONGLONG id) const {
  auto found = tasks_.find(id);
  return found == tasks_.end() ? nullptr : found->second;
}

bool CTaskCache::RegisterTask(CTaskCacheItem* task) {
  ULONGLONG id = task->GetCacheId();
  if (id == CTaskIdAllocator::kNoId) {
    tessary::platform::LogCause("a task without an id cannot be cached");
    return false;
  }
  // emplace leaves an existing entry alone. The same object registered again passes the check
  // below and has its status and pins looked at anew.
  auto [slot, added] = tasks_.emplace(id, task);
  if (!added && slot->second != task) {
    // Views and groups point at the cached object without counting it, so
    // replacing it would leave them dangling.
    tessary::platform::LogCause("a second task came with an id already cached; the first is kept");
    return false;
  }
  // Only a new mapping takes a reference, so repeated registration still matches the single
  // Release in RemoveTask or Clear.
  if (added) task->GetCacheUnknown()->AddRef();
  // Has to follow the mapping, since a task not found under its id is ignored there.
  NoteStatusChanged(task);

  switch (task->GetMainObjectState()) {
    case CachedObjectState::kAbsent:
      return true;
    case CachedObjectState::kReleasable:
      // A task with a pin keeps it, as only Unpin or removal ends one. Without a pin, registering
      // again restarts the wait.
      if (!IsPinned(task)) MarkReleased(task, ::GetTickCount());
      return true;
    case CachedObjectState::kHeld:
      ForgetRelease(task);
      mainPinned_.Append(task);
      break;
  }
  // Reached only when the main object is held; in the other states the full object is not looked
  // at.
  if (task->GetFullObjectState() == CachedObjectState::kHeld) extraPinned_.Append(task);
  return true;
}

void CTaskCache::Unpin(Kind kind, CTaskCacheItem* task) {
  if (kind != kMainPinned && kind != kExtraPinned) return;
  bool erased = kind == kMainPinned ? mainPinned_.Erase(task) : extraPinned_.Erase(task);
  // Testing `erased` keeps a repeated call from restarting a wait already running, and a task
  // still in the other pinned list is not released yet.
  if (erased && !IsPinned(task)) MarkReleased(task, ::GetTickCount());
}

void CTaskCache::NoteStatusChanged(CTaskCacheItem* task) {
  // Compares the object, not just the id, so the set never gains a pointer the map holds no
  // reference for.
  if (FindTask(task->GetCacheId()) != task) return;
  if (task->MayHoldRunningSlot()) {
    mayHoldRunningSlot_.insert(task);
  } else {
    mayHoldRunningSlot_.erase(task);
  }
}

ULONG CTaskCache::RemoveTask(CTaskCacheItem* task) {
  mayHoldRunningSlot_.erase(task);
  mainPinned_.Erase(task);
  extraPinned_.Erase(task);
  ForgetRelease(task);
  auto found = tasks_.find(task->GetCacheId());
  if (found == tasks_.end() || found->second != task) return 0;
  // Unmapped before the release, which may destroy the task.
  tasks_.erase(found);
  return task->GetCacheUnknown()->Release();
}

void CTaskCache::Clear() {
  // Emptied before the releases, so a task that goes away meanwhile finds
  // nothing of itself left here.
  std::unordered_map<ULONGLONG, CTaskCacheItem*> tasks = std::exchange(tasks_, {});
  mainPinned_.Clear();
  extraPinned_.Clear();
  released_.Clear();
  releasedAt_.Clear();
  mayHoldRunningSlot_.clear();
  for (auto& [id, task] : tasks) task->GetCacheUnknown()->Release();
}

void CTaskCache::LowerLoadLevels(uint32_t now) {
  for (size_t asked = 0; asked < kMaxLevelDropsPerCall && !released_.Items().empty(); ++asked) {
    CTaskCacheItem* task = released_.Items().front();
    // Unsigned subtraction stays right when the tick count wraps: stamped 4096 ms before the wrap
    // and asked 60000 ms after it, the difference is 64096. New entries go to the back, so the
    // first one too young ends the walk.
    if (now - *releasedAt_.Find(task) < kReleaseDelayMs) return;
    ForgetRelease(task);
    task->DropTopObject();
    // The main object is next, or the task kept what it had: ask again later.
    if (task->GetMainObjectState() != CachedObjectState::kAbsent && !IsPinned(task)) MarkReleased(task, now);
  }
}

void CTaskCache::EnumTasks(uint32_t kind, CEnumTask* enumerator,
                           const std::function<bool(const CTaskCacheItem&)>& admits) const {
  auto add = [&](CTaskCacheItem* task) {
    if (!admits || admits(*task)) enumerator->AddItem(task->GetCacheUnknown());
  };
  if (kind == kAllTasks) {
    for (CTaskCacheItem* task : SortedTasks()) add(task);
  } else if (kind == kMainPinned || kind == kExtraPinned) {
    for (CTaskCacheItem* task : PinList(static_cast<Kind>(kind)).Items()) add(task);
  }
}

void CTaskCache::EnumTopLevelTasksOfCategory(const CCategory* category, CEnumTask* enumerator) const {
  for (CTaskCacheItem* task : CollectTopLevelTasksOfCategory(category)) enumerator->AddItem(task->GetCacheUnknown());
}

std::vector<CTaskCacheItem*> CTaskCache::CollectTopLevelTasksOfCategory(const CCategory* category) const {
  std::vector<CTaskCacheItem*> tasks;
  for (const auto& [id, task] : tasks_) {
    if (!task->IsSubTask() && task->GetOwnerCategory() == category) tasks.push_back(task);
  }
  // The hash map yields no useful order, so callers get their id order from this sort.
  SortById(tasks);
  return tasks;
}

std::vector<CTaskCacheItem*> CTaskCache::SortedTasks() const {
  std::vector<CTaskCacheItem*> tasks;
  tasks.reserve(tasks_.size());
  for (const auto& [id, task] : tasks_) tasks.push_back(task);
  SortById(tasks);
  return tasks;
}

// The copied pointers are not counted, so a walker that removes a task must not rely on its entry
// afterwards.
std::vector<CTaskCacheItem*> CTaskCache::CopyPinList(Kind kind) const {
  const auto& items = PinList(kind).Items();
  return {items.begin(), items.end()};
}

void CTaskCache::MarkReleased(CTaskCacheItem* task, uint32_t now) {
  // Append alone would leave a listed task at its old place with a newer stamp, breaking the
  // oldest-first order LowerLoadLevels relies on.
  released_.Erase(task);
  released_.Append(task);
  releasedAt_.Set(task, now);
}

// The list and the stamps change together, since LowerLoadLevels reads a stamp for every listed
// task without checking that there is one.
void CTaskCache::ForgetRelease(CTaskCacheItem* task) {
  released_.Erase(task);
  releasedAt_.Erase(task);
}

}  // namespace QzTessary
