/*
 * Keeps tasks in an ordered deque beside a map from task to position value, and lets the map lag
 * behind after removals. FindIndex searches the small range that this lag allows, and NoteRemovals
 * has the values rewritten once the lag grows too large. Reordering by ids or by tasks ends in
 * ReorderByPositions, which rebuilds the deque and asks the owner about the entries that were not
 * named. Code that takes an entry out must also erase its key and, if the entry was selected,
 * lower selectedCount_.
 */
#include "taskmgr/CTaskList.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "taskmgr/CTaskCacheItem.h"
#include "taskmgr/CTaskListHelper.h"

namespace QzTessary {

CTaskList::CTaskList(CTaskListHelper* owner) : owner_(owner) {}

int32_t CTaskList::InsertTask(CTaskCacheItem* task) {
  entries_.push_back({task, 0});
  // The index holds one value per task, so a task that is already listed must not be inserted
  // again.
  index_.Set(task, PositionValue(entries_.size() - 1));
  return static_cast<int32_t>(entries_.size() - 1);
}

int32_t CTaskList::FindIndex(CTaskCacheItem* task, uint32_t value) const {
  size_t count = entries_.size();
  if (count == 0) return -1;
  // Each removal since the last refresh may have lowered the true value by one.
  size_t highest = std::min<size_t>(value, count - 1);
  // With a stored value of 7, three stale removals and 6 entries left, the candidates are 5 and 4:
  // min(7, 5) down to 7 - 3.
  size_t lowest = value > staleRemovals_ ? value - staleRemovals_ : 0;
  // The test reads candidate before the decrement, so the body sees highest down to lowest
  // inclusive, and a lowest of 0 ends the loop without wrapping.
  for (size_t candidate = highest + 1; candidate-- > lowest;) {
    // PositionValue is its own inverse for both kinds of list.
    size_t position = PositionValue(candidate);
    if (entries_[position].task == task) return static_cast<int32_t>(position);
  }
  return -1;
}

int32_t CTaskList::GetTaskIndex(CTaskCacheItem* task) const {
  const uint32_t* value = index_.Find(task);
  return value == nullptr ? -1 : FindIndex(task, *value);
}

int32_t CTaskList::RemoveTask(CTaskCacheItem* task, Entry* removed) {
  const uint32_t* value = index_.Find(task);
  if (value == nullptr) return -1;
  int32_t position = FindIndex(task, *value);
  index_.Erase(task);  // a stale key goes too
  if (position < 0) return -1;
  *removed = entries_[position];
  if (removed->selectionOrder != 0) --selectedCount_;
  entries_.erase(entries_.begin() + position);
  NoteRemovals(1);
  return position;
}

size_t CTaskList::RemoveTasks(std::span<CTaskCacheItem* const> tasks) {
  // The set makes a task named twice count once and keeps the pass over the entries linear.
  std::unordered_set<CTaskCacheItem*> leaving(tasks.begin(), tasks.end());
  size_t before = entries_.size();
  // The predicate runs exactly once per entry, so the selection count can be lowered inside it.
  std::erase_if(entries_, [&](const Entry& entry) {
    if (!leaving.contains(entry.task)) return false;
    if (entry.selectionOrder != 0) --selectedCount_;
    return true;
  });
  for (CTaskCacheItem* task : leaving) index_.Erase(task);
  NoteRemovals(before - entries_.size());
  return before - entries_.size();
}

int32_t CTaskList::MoveTasks(const int32_t* indexes, uint32_t count, int32_t target) {
  if (indexes == nullptr || count == 0) return 0;
  int32_t size = static_cast<int32_t>(entries_.size());
  if (target < 0 || target >= size) return -1;
  // The arguments are checked in full before an entry moves, so a -1 result leaves the list as it
  // was.
  std::vector<bool> listed(entries_.size(), false);
  for (uint32_t k = 0; k < count; ++k) {
    if (indexes[k] < 0 || indexes[k] >= size || listed[indexes[k]]) return -1;
    listed[indexes[k]] = true;
  }
  bool anyBelowTarget = std::any_of(indexes, indexes + count, [&](int32_t index) { return index < target; });
  std::vector<Entry> unlisted;
  size_t placeAfter = 0;  // how many unlisted entries precede the block
  for (int32_t index = 0; index < size; ++index) {
    if (listed[index]) continue;
    if (index < target) ++placeAfter;
    unlisted.push_back(entries_[index]);
  }
  // Coming from below, the block goes behind the target entry; otherwise it goes before it. In A B
  // C D, moving index 0 to target 2 gives placeAfter 1 + 1 = 2 and B C A D, while moving index 3
  // to target 1 gives placeAfter 1 and A D B C.
  if (anyBelowTarget && !listed[target]) ++placeAfter;

  std::vector<Entry> order(unlisted.begin(), unlisted.begin() + placeAfter);
  for (uint32_t k = 0; k < count; ++k) order.push_back(entries_[indexes[k]]);
  order.insert(order.end(), unlisted.begin() + placeAfter, unlisted.end());
  int32_t written = 0;
  for (size_t slot = 0; slot < order.size(); ++slot) {
    // An entry left in its slot keeps a value its lookup still finds.
    if (entries_[slot].task == order[slot].task) continue;
    ++written;
    // The whole entry is copied, so a selected task stays selected in its new slot.
    entries_[slot] = order[slot];
    index_.Set(order[slot].task, PositionValue(slot));
  }
  return written;
}

uint32_t CTaskList::ReorderByIds(std::span<const ULONGLONG> ids, uint32_t /*flag*/) {
  if (entries_.empty()) {
    idSnapshot_.assign(ids.begin(), ids.end());
    return 1;
  }
  std::unordered_map<ULONGLONG, size_t> positionOfId;
  positionOfId.reserve(entries_.size());
  // When two entries share an id, emplace keeps the first position, and the second entry becomes a
  // left-over.
  for (size_t index = 0; index < entries_.size(); ++index) positionOfId.emplace(entries_[index].task->GetCacheId(), index);
  std::vector<size_t> positions;
  positions.reserve(ids.size());
  for (ULONGLONG id : ids) {
    auto found = positionOfId.find(id);
    if (found != positionOfId.end()) positions.push_back(found->second);
  }
  ReorderByPositions(positions);
  return 1;
}

void CTaskList::ReorderByTasks(std::span<CTaskCacheItem* const> tasks, std::span<const int32_t> hints) {
  if (entries_.empty()) return;
  std::vector<size_t> positions;
  positions.reserve(tasks.size());
  for (size_t at = 0; at < tasks.size(); ++at) {
    const int32_t hint = at < hints.size() ? hints[at] : -1;
    const bool hintHolds = hint >= 0 && static_cast<size_t>(hint) < entries_.size() && entries_[hint].task == tasks[at];
    const int32_t position = hintHolds ? hint : GetTaskIndex(tasks[at]);
    if (position >= 0) positions.push_back(static_cast<size_t>(position));
  }
  ReorderByPositions(positions);
}

// Each position must be below the entry count, since it is used as an index unchecked.
void CTaskList::ReorderByPositions(std::span<const size_t> positions) {
  std::vector<bool> placed(entries_.size(), false);
  std::deque<Entry> ordered;
  for (size_t position : positions) {
    if (placed[position]) continue;
    placed[position] = true;
    ordered.push_back(entries_[position]);
  }
  std::vector<Entry> leftOver;
  for (size_t index = 0; index < entries_.size(); ++index) {
    if (placed[index]) continue;
    leftOver.push_back(entries_[index]);
    // The key goes now because the task may be refused by the owner; if it is accepted, InsertTask
    // sets a new one.
    index_.Erase(entries_[index].task);
    // Left-over entries come back unselected, or not at all.
    if (entries_[index].selectionOrder != 0) --selectedCount_;
  }
  entries_ = std::move(ordered);
  // The placed entries get exact values and the stale count returns to 0 before OfferAgain
  // lengthens the list.
  RefreshIndex();
  OfferAgain(leftOver);
  orderValid_ = true;
}

void CTaskList::OfferAgain(const std::vector<Entry>& leftOver) {
  for (const Entry& entry : leftOver) OfferAgainOne(entry);
}

void CTaskList::OfferAgainOne(const Entry& entry) {
  // InsertTask is virtual, so a derived list chooses the place. Just the task is passed on, which
  // is why the old selection is lost.
  if (owner_->IsTaskAccepted(entry.task)) InsertTask(entry.task);
}

CTaskCacheItem* CTaskList::GetTask(uint32_t index) const {
  return index < entries_.size() ? entries_[index].task : nullptr;
}

CTaskList::Entry* CTaskList::GetEntry(uint32_t index) {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

uint32_t CTaskList::GetTaskIds(ULONGLONG* buffer, uint32_t* count) const {
  // A call with *count at 0 learns the size without touching buffer; for an empty list it returns
  // 1 at once.
  if (*count < entries_.size()) {
    *count = static_cast<uint32_t>(entries_.size());
    return 0;
  }
  for (size_t index = 0; index < entries_.size(); ++index) buffer[index] = entries_[index].task->GetCacheId();
  *count = static_cast<uint32_t>(entries_.size());
  return 1;
}

uint32_t CTaskList::GetUnreadCount() const {
  return static_cast<uint32_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.task->IsUserRead(); }));
}

uint32_t CTaskList::NextSelectionOrder() {
  // Zero means not selected, so it is skipped both at the first use and after the counter wraps.
  if (nextSelectionOrder_ == 0) nextSelectionOrder_ = 1;
  return nextSelectionOrder_++;
}

uint32_t CTaskList::SelectTasks(uint32_t mode, const uint32_t* indexes, uint32_t count) {
  if (mode > kToggleOnly) return 0;
  size_t listedCount = indexes != nullptr ? count : (count == kAllEntries ? entries_.size() : 0);
  // The new states are worked out before an entry is touched, so a toggle sees the old state. An
  // index given twice counts once: toggling 4, 4 flips entry 4 a single time.
  std::map<uint32_t, uint32_t> pending;  // index -> new selection order
  for (size_t k = 0; k < listedCount; ++k) {
    uint32_t index = indexes != nullptr ? indexes[k] : static_cast<uint32_t>(k);
    if (index >= entries_.size() || pending.contains(index)) continue;
    bool select = mode == kSelect || mode == kSelectOnly ||
                  ((mode == kToggle || mode == kToggleOnly) && entries_[index].selectionOrder == 0);
    pending.emplace(index, select ? NextSelectionOrder() : 0);
  }
  uint32_t changed = 0;
  if (mode == kSelectOnly || mode == kToggleOnly) {
    for (uint32_t index = 0; index < entries_.size(); ++index) {
      if (pending.contains(index) || entries_[index].selectionOrder == 0) continue;
      entries_[index].selectionOrder = 0;
      --selectedCount_;
      changed = 1;
    }
  }
  for (auto [index, order] : pending) {
    uint32_t before = std::exchange(entries_[index].selectionOrder, order);
    // Selecting an entry that is already selected renews its place in the selection order, but
    // changes neither the count nor the result.
    if ((before == 0) == (order == 0)) continue;
    order != 0 ? ++selectedCount_ : --selectedCount_;
    changed = 1;
  }
  return changed;
}

void CTaskList::GetSelectedIndexes(std::vector<uint32_t>* indexes) const {
  indexes->clear();
  // The scan stops once selectedCount_ entries are found, so a count that is too low would hide
  // selected entries.
  for (uint32_t index = 0; index < entries_.size() && indexes->size() < selectedCount_; ++index) {
    if (entries_[index].selectionOrder != 0) indexes->push_back(index);
  }
  std::stable_sort(indexes->begin(), indexes->end(), [this](uint32_t a, uint32_t b) {
    return entries_[a].selectionOrder < entries_[b].selectionOrder;
  });
}

uint32_t CTaskList::TakeIdSnapshot() {
  idSnapshot_.clear();
  for (const Entry& entry : entries_) idSnapshot_.push_back(entry.task->GetCacheId());
  return static_cast<uint32_t>(entries_.size());
}

uint32_t CTaskList::RestoreIdSnapshot() {
  if (idSnapshot_.empty()) return 0;
  // The copy gives the contiguous storage a span needs, and keeps the ids apart from idSnapshot_,
  // which ReorderByIds overwrites when the list is empty.
  std::vector<ULONGLONG> ids(idSnapshot_.begin(), idSnapshot_.end());
  ReorderByIds(ids, 1);
  idSnapshot_.clear();
  return 1;
}

void CTaskList::NoteRemovals(size_t removed) {
  staleRemovals_ += removed;
  // A refresh costs n updates and saves up to k steps on every lookup, so
  // k near sqrt(n) keeps both low.
  size_t limit = std::max<size_t>(16, static_cast<size_t>(std::sqrt(static_cast<double>(entries_.size()))));
  // With 10,000 entries left the limit is 100, so the 101st stale removal refreshes the index; up
  // to 288 entries the limit stays at 16.
  if (staleRemovals_ > limit) RefreshIndex();
}

void CTaskList::RefreshIndex() {
  // In place: the keys stay, so nothing is allocated again.
  for (size_t index = 0; index < entries_.size(); ++index) index_.Set(entries_[index].task, PositionValue(index));
  staleRemovals_ = 0;
}

}  // namespace QzTessary
