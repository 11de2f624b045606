#pragma once

// A task list's map from task to position value, kept flat: one array of
// slots probed in order from the task's hash, at most half full. A large
// view reorders or refreshes every value at once, and a node per task (as
// std::unordered_map keeps) made each lookup a chase through memory.
// Removal shifts the slots after it back, so no tombstones build up.
//
// Threads: the owning list's.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QzTessary {

class CTaskCacheItem;

class CTaskPositionIndex {
 public:
  // Null when the task has no value.
  const uint32_t* Find(const CTaskCacheItem* task) const;
  void Set(CTaskCacheItem* task, uint32_t value);
  // False when the task had no value.
  bool Erase(const CTaskCacheItem* task);
  size_t Size() const { return size_; }

 private:
  struct Slot {
    CTaskCacheItem* task = nullptr;  // null: free
    uint32_t value = 0;
  };

  size_t Home(const CTaskCacheItem* task) const;
  size_t Next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  // The slot holding `task`, or the free slot where its probe ends.
  size_t Probe(const CTaskCacheItem* task) const;
  void Grow();

  // A power of two in size once anything was set.
  std::vector<Slot> slots_;
  size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace QzTessary
