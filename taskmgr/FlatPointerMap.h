#pragma once

// A map from pointer to value kept flat: one array of slots probed in order
// from the pointer's hash, at most half full. The task lists and the task
// cache keep an entry per task in maps like this; a map with a node per
// entry (std::unordered_map) chased memory on every lookup of a large
// view's reorder, and growing past a hundred thousand entries relinked
// every node within one message. Removal shifts the slots after it back, so
// no tombstones build up.
//
// Threads: its owner's.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace QzTessary {

template <class Key, class Value>
class FlatPointerMap {
 public:
  // Null when the key has no value.
  const Value* Find(const Key* key) const {
    if (size_ == 0) return nullptr;
    const Slot& slot = slots_[Probe(key)];
    return slot.key != nullptr ? &slot.value : nullptr;
  }
  bool Contains(const Key* key) const { return Find(key) != nullptr; }
  void Set(Key* key, Value value) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    Slot& slot = slots_[Probe(key)];
    if (slot.key == nullptr) {
      slot.key = key;
      ++size_;
    }
    slot.value = std::move(value);
  }
  // False when the key had no value.
  bool Erase(const Key* key) {
    if (size_ == 0) return false;
    size_t hole = Probe(key);
    if (slots_[hole].key == nullptr) return false;
    // Each later slot of the run moves into the hole unless its home lies
    // cyclically after the hole, where a probe would no longer reach it.
    for (size_t slot = Next(hole); slots_[slot].key != nullptr; slot = Next(slot)) {
      const size_t home = Home(slots_[slot].key);
      const bool reachable = hole <= slot ? (home <= hole || home > slot) : (home <= hole && home > slot);
      if (reachable) {
        slots_[hole] = std::move(slots_[slot]);
        hole = slot;
      }
    }
    slots_[hole] = Slot{};
    --size_;
    return true;
  }
  void Clear() {
    slots_.clear();
    size_ = 0;
  }
  size_t Size() const { return size_; }

 private:
  struct Slot {
    Key* key = nullptr;  // null: free
    Value value{};
  };

  static constexpr size_t kFirstCapacity = 16;
  // Fibonacci hashing: the product's top bits mix every bit of the address.
  static constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

  size_t Home(const Key* key) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * kHashMultiplier) >> shift_);
  }
  size_t Next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  // The slot holding `key`, or the free slot where its probe ends.
  size_t Probe(const Key* key) const {
    size_t slot = Home(key);
    while (slots_[slot].key != nullptr && slots_[slot].key != key) slot = Next(slot);
    return slot;
  }
  void Grow() {
    std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(slots_.empty() ? kFirstCapacity : slots_.size() * 2));
    shift_ = 64;
    for (size_t capacity = slots_.size(); capacity > 1; capacity >>= 1) --shift_;
    for (Slot& slot : old) {
      if (slot.key != nullptr) slots_[Probe(slot.key)] = std::move(slot);
    }
  }

  // A power of two in size once anything was set.
  std::vector<Slot> slots_;
  size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace QzTessary
