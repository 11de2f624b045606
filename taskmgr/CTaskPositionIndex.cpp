#include "taskmgr/CTaskPositionIndex.h"

#include <utility>

namespace QzTessary {

namespace {

constexpr size_t kFirstCapacity = 16;
// Fibonacci hashing: the product's top bits mix every bit of the address.
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

}  // namespace

size_t CTaskPositionIndex::Home(const CTaskCacheItem* task) const {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(task) * kHashMultiplier) >> shift_);
}

size_t CTaskPositionIndex::Probe(const CTaskCacheItem* task) const {
  size_t slot = Home(task);
  while (slots_[slot].task != nullptr && slots_[slot].task != task) slot = Next(slot);
  return slot;
}

const uint32_t* CTaskPositionIndex::Find(const CTaskCacheItem* task) const {
  if (size_ == 0) return nullptr;
  const Slot& slot = slots_[Probe(task)];
  return slot.task != nullptr ? &slot.value : nullptr;
}

void CTaskPositionIndex::Set(CTaskCacheItem* task, uint32_t value) {
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  Slot& slot = slots_[Probe(task)];
  if (slot.task == nullptr) {
    slot.task = task;
    ++size_;
  }
  slot.value = value;
}

bool CTaskPositionIndex::Erase(const CTaskCacheItem* task) {
  if (size_ == 0) return false;
  size_t hole = Probe(task);
  if (slots_[hole].task == nullptr) return false;
  // Each later slot of the run moves into the hole unless its home lies
  // cyclically after the hole, where a probe would no longer reach it.
  for (size_t slot = Next(hole); slots_[slot].task != nullptr; slot = Next(slot)) {
    const size_t home = Home(slots_[slot].task);
    const bool reachable = hole <= slot ? (home <= hole || home > slot) : (home <= hole && home > slot);
    if (reachable) {
      slots_[hole] = slots_[slot];
      hole = slot;
    }
  }
  slots_[hole] = Slot{};
  --size_;
  return true;
}

void CTaskPositionIndex::Grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? kFirstCapacity : slots_.size() * 2));
  shift_ = 64;
  for (size_t capacity = slots_.size(); capacity > 1; capacity >>= 1) --shift_;
  for (const Slot& slot : old) {
    if (slot.task != nullptr) slots_[Probe(slot.task)] = slot;
  }
}

}  // namespace QzTessary
