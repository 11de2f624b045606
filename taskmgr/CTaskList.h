#pragma once

// The ordered list of tasks that one owner shows or works through: the
// order, a task-to-position index, which entries are selected and in which
// order, and a saved sequence of task ids to restore the order from. New
// tasks go to the end (CFrontInsertTaskList puts them at the front). The
// tasks are not counted: the owner keeps them alive.
//
// The index maps each task to a position value (see PositionValue); a value
// is trusted only once the entry at its position holds the same task.
// Removals do not rewrite the index: each one lowers the true value of some
// entries by one, so after k removals a task's true value lies at most k
// below its stored one, and a lookup tries those k + 1 values. Once k passes
// about the square root of the count the values are refreshed in place, so
// RemoveTask costs O(sqrt n) amortised and a lookup O(sqrt n) at worst.
// ReorderByIds, ReorderByTasks, RemoveTasks and MoveTasks run in O(n + m) for n entries and
// m ids or tasks.
//
// Threads: owning thread only; the owner's, no lock.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "taskmgr/FlatPointerMap.h"
#include "tessary/ICategoryView.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CTaskCacheItem;
class CTaskListHelper;

class CTaskList {
 public:
  struct Entry {
    CTaskCacheItem* task = nullptr;
    // 0: not selected; else the order value of the last selection.
    uint32_t selectionOrder = 0;
  };
  // The selection modes of SelectTasks.
  enum SelectMode : uint32_t {
    kSelect = TSM_Select,
    kSelectOnly = TSM_SelectOnly,
    kUnselect = TSM_Unselect,
    kToggle = TSM_Toggle,
    kToggleOnly = TSM_ToggleOnly,
  };
  // SelectTasks with no index array and this count lists every entry.
  static constexpr uint32_t kAllEntries = kAllViewTasks;

  explicit CTaskList(CTaskListHelper* owner);
  CTaskList(const CTaskList&) = delete;
  CTaskList& operator=(const CTaskList&) = delete;
  virtual ~CTaskList() = default;

  // The index of the new entry.
  virtual int32_t InsertTask(CTaskCacheItem* task);
  // The former index, and the entry in `removed`; -1 when not listed.
  int32_t RemoveTask(CTaskCacheItem* task, Entry* removed);
  // Removes every listed one of `tasks` at once; the number removed.
  size_t RemoveTasks(std::span<CTaskCacheItem* const> tasks);
  // Moves the entries at `indexes` (in that order) to stand together at
  // `target`: 0 for no indexes, -1 (nothing changed) for an index or target
  // out of range or an index given twice, else the number of slots written
  // (above 0 when the order changed).
  int32_t MoveTasks(const int32_t* indexes, uint32_t count, int32_t target);
  // -1 when not listed.
  int32_t GetTaskIndex(CTaskCacheItem* task) const;
  // Orders the entries as `ids` names them; the entries it does not name are
  // offered to the owner again and come back unselected or are dropped. On
  // an empty list the ids are kept as the id snapshot instead. Returns 1.
  uint32_t ReorderByIds(std::span<const ULONGLONG> ids, uint32_t flag);
  // The same by the tasks themselves, without a map of ids: the tasks not
  // listed are passed over. `hints`, when given, holds where each task stood
  // when it was looked up earlier (-1: not listed then); a hint that no
  // longer holds its task is looked up again. On an empty list it does
  // nothing.
  void ReorderByTasks(std::span<CTaskCacheItem* const> tasks, std::span<const int32_t> hints = {});

  size_t GetCount() const { return entries_.size(); }
  CTaskCacheItem* GetTask(uint32_t index) const;
  Entry* GetEntry(uint32_t index);
  // 0 (and *count the entry count) when *count is below it; else the ids
  // in list order, *count the number written, and 1.
  uint32_t GetTaskIds(ULONGLONG* buffer, uint32_t* count) const;
  uint32_t GetUnreadCount() const;

  uint32_t GetSelectedCount() const { return selectedCount_; }
  // 1 when any entry changed between selected and not selected.
  uint32_t SelectTasks(uint32_t mode, const uint32_t* indexes, uint32_t count);
  // The selected indexes in the order of their selection.
  void GetSelectedIndexes(std::vector<uint32_t>* indexes) const;

  uint32_t TakeIdSnapshot();
  void ClearIdSnapshot() { idSnapshot_.clear(); }
  // 0 when there is no snapshot; else reorders by it, forgets it, 1.
  uint32_t RestoreIdSnapshot();

  bool IsOrderValid() const { return orderValid_; }
  void SetOrderValid(bool valid) { orderValid_ = valid; }

 protected:
  // The index value of the entry at `index`: the index itself here; counted
  // from the back in a front-inserting list, so a new front entry leaves
  // every other value unchanged.
  virtual uint32_t PositionValue(size_t index) const { return static_cast<uint32_t>(index); }
  // Offers the entries ReorderByIds did not place to the owner again.
  virtual void OfferAgain(const std::vector<Entry>& leftOver);
  // Inserts again the left-over task the owner still accepts.
  void OfferAgainOne(const Entry& entry);

  std::deque<Entry>& Entries() { return entries_; }
  FlatPointerMap<CTaskCacheItem, uint32_t>& Index() { return index_; }

 private:
  int32_t FindIndex(CTaskCacheItem* task, uint32_t value) const;
  // The entries at `positions` first, in that order (a position repeated
  // counts once), then the rest as ReorderByIds treats them.
  void ReorderByPositions(std::span<const size_t> positions);
  // Counts `removed` more removals; refreshes the index once they are many.
  void NoteRemovals(size_t removed);
  // Sets every listed task's exact value; keys of unlisted tasks must be gone.
  void RefreshIndex();
  uint32_t NextSelectionOrder();

  // Owning thread only.
  CTaskListHelper* const owner_;
  std::deque<Entry> entries_;
  FlatPointerMap<CTaskCacheItem, uint32_t> index_;
  // Removals since the index values were last exact.
  size_t staleRemovals_ = 0;
  std::deque<ULONGLONG> idSnapshot_;
  uint32_t nextSelectionOrder_ = 0;
  bool orderValid_ = false;
  uint32_t selectedCount_ = 0;
};

}  // namespace QzTessary
