#pragma once

// The task manager's registry of every task in memory: a map from task id
// to the task (one counted reference each), the main-pinned list (tasks
// whose main object something besides its own task holds, or that keeps a
// pin of its own: CTask::KeepsMainPin), the
// extra-pinned list (the same for the full object), the released list, and
// the tasks whose status may hold a running slot (so counting the running
// tasks does not walk every task in memory).
//
// Load levels fall again. A task that leaves the pinned lists, or that is
// registered with nothing pinning it, enters the released list (once, at
// its back, stamped with the tick). When a task has stood there for
// kReleaseDelayMs with neither pin, LowerLoadLevels asks it to drop its top
// object (CTaskCacheItem::DropTopObject): the full object first, then, after
// kReleaseDelayMs more, the main object. A minute is long enough that a
// client letting go of a task and taking it up again soon (a view scrolled
// back, a script's wrapper collected and made again) finds it still loaded
// without a round trip to storage, and short enough that memory follows the
// tasks in use rather than every task ever loaded. A task that keeps its
// object (running, locked, held) is asked again a minute later.
//
// Invariants:
//  1. An id is mapped at most once, the id all-ones never, and a mapped
//     task is never replaced by another object under the same id.
//  2. A task stands in each of the three lists at most once; the cache
//     records its position there, so pinning, unpinning and removal are
//     constant time.
//  3. A task is in the released list only while it is in neither pinned
//     list.
//
// Threads: owning thread only. Walkers that may pin or unpin while they
// run work on CopyPinList.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "taskmgr/CTaskCacheItem.h"
#include "taskmgr/FlatPointerMap.h"
#include "tessary/ITaskMgr.h"

namespace QzTessary {

class CEnumTask;

class CTaskCache {
 public:
  // The kinds of EnumTasks, CopyPinList and Unpin.
  enum Kind : uint32_t { kAllTasks = TEK_AllTasks, kMainPinned = TEK_MainPinned, kExtraPinned = TEK_FullPinned };

  static constexpr uint32_t kReleaseDelayMs = 60 * 1000;
  // Bounds the work of one LowerLoadLevels call, whatever the task count.
  static constexpr size_t kMaxLevelDropsPerCall = 64;

  CTaskCache() = default;
  CTaskCache(const CTaskCache&) = delete;
  CTaskCache& operator=(const CTaskCache&) = delete;
  // Clears what the owner's teardown left.
  ~CTaskCache() { Clear(); }

  // Null for an id not mapped (and always for all ones).
  CTaskCacheItem* FindTask(ULONGLONG id) const;
  // Pins what the task's objects ask for, after mapping it: the main object
  // when it is loaded and not releasable, then the full object likewise.
  // Repeating it changes nothing. False (and nothing changed) for a task
  // without an id, or when another task already holds its id.
  bool RegisterTask(CTaskCacheItem* task);
  // Takes the task out of the main-pinned (kMainPinned) or extra-pinned
  // (kExtraPinned) list into the released list; nothing when not there.
  void Unpin(Kind kind, CTaskCacheItem* task);
  // Notes a mapped task's new status: whether it may hold a running slot
  // (CTaskCacheItem::MayHoldRunningSlot). Nothing for a task not mapped.
  void NoteStatusChanged(CTaskCacheItem* task);
  // Forgets the task (its id, its pins, its release) and returns the result
  // of releasing the map's reference, or 0 when it was not mapped.
  ULONG RemoveTask(CTaskCacheItem* task);
  // Releases every mapped task and empties the map and the lists.
  void Clear();

  // Asks the tasks released at least kReleaseDelayMs before `now` (a tick
  // count) to lower their load level; at most kMaxLevelDropsPerCall each call.
  void LowerLoadLevels(uint32_t now);

  // Appends to `enumerator` every mapped task in ascending id order (kind 0)
  // or the tasks of a pinned list in pin order (1, 2) that `admits` accepts
  // (every one without it); other kinds append nothing. Grows with the
  // number of tasks (kind 0) or pins.
  void EnumTasks(uint32_t kind, CEnumTask* enumerator,
                 const std::function<bool(const CTaskCacheItem&)>& admits = {}) const;
  // Appends, in ascending id order, every mapped task that is not a sub-task
  // and belongs to `category`. Walks every mapped task: O(number of tasks).
  void EnumTopLevelTasksOfCategory(const CCategory* category, CEnumTask* enumerator) const;
  // The same tasks as a list; O(number of tasks).
  std::vector<CTaskCacheItem*> CollectTopLevelTasksOfCategory(const CCategory* category) const;
  // A copy of a pinned list in pin order (kMainPinned, else kExtraPinned).
  std::vector<CTaskCacheItem*> CopyPinList(Kind kind) const;

  size_t GetTaskCount() const { return tasks_.size(); }
  // Room for `count` more tasks, with a quarter more for the tasks made
  // after them: growing a map of a million tasks rehashes it all in one
  // message.
  void ReserveFor(size_t count) { tasks_.reserve(tasks_.size() + count + count / 4); }
  // Visits every mapped task in no particular order; `visit` must not map
  // or remove. A walker that hands its finds on in id order sorts them
  // (SortById).
  template <class Visit>
  void ForEachTask(Visit visit) const {
    for (const auto& entry : tasks_) visit(*entry.second);
  }
  // Visits, in no particular order, every mapped task whose status may hold a
  // running slot; `visit` must not change a status, map or remove.
  template <class Visit>
  void ForEachMayHoldRunningSlot(Visit visit) const {
    for (CTaskCacheItem* task : mayHoldRunningSlot_) visit(*task);
  }
  // Visits the tasks of a pinned list (kMainPinned, else kExtraPinned) in
  // pin order, without copying it; `visit` must not pin, unpin or remove.
  template <class Visit>
  void ForEachPinned(Kind kind, Visit visit) const {
    for (CTaskCacheItem* task : PinList(kind).Items()) visit(*task);
  }
  // Puts `tasks` in ascending id order.
  template <class Task>
  static void SortById(std::vector<Task*>& tasks) {
    std::sort(tasks.begin(), tasks.end(), [](const Task* a, const Task* b) { return a->GetCacheId() < b->GetCacheId(); });
  }
  bool IsReleased(CTaskCacheItem* task) const { return releasedAt_.Contains(task); }

 private:
  // A list that knows where each of its tasks stands.
  class PositionedList {
   public:
    bool Contains(CTaskCacheItem* task) const { return positions_.Contains(task); }
    void Append(CTaskCacheItem* task);
    bool Erase(CTaskCacheItem* task);
    void Clear();
    const std::list<CTaskCacheItem*>& Items() const { return items_; }

   private:
    std::list<CTaskCacheItem*> items_;
    FlatPointerMap<CTaskCacheItem, std::list<CTaskCacheItem*>::iterator> positions_;
  };

  bool IsPinned(CTaskCacheItem* task) const { return mainPinned_.Contains(task) || extraPinned_.Contains(task); }
  void MarkReleased(CTaskCacheItem* task, uint32_t now);
  void ForgetRelease(CTaskCacheItem* task);
  const PositionedList& PinList(Kind kind) const { return kind == kMainPinned ? mainPinned_ : extraPinned_; }

  // Every mapped task, in id order.
  std::vector<CTaskCacheItem*> SortedTasks() const;

  // Owning thread only. Hashed, not ordered: a start-up maps a million tasks,
  // and the few walks that need id order sort what they found.
  std::unordered_map<ULONGLONG, CTaskCacheItem*> tasks_;
  PositionedList mainPinned_;
  PositionedList extraPinned_;
  PositionedList released_;
  FlatPointerMap<CTaskCacheItem, uint32_t> releasedAt_;
  std::unordered_set<CTaskCacheItem*> mayHoldRunningSlot_;
};

}  // namespace QzTessary
