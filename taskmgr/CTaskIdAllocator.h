#pragma once

// Allocates the 64-bit ids of new tasks and keeps the id counter above every
// id seen. An id is counter * 2^26 + (sequence & 0x3FFFFFF): the counter
// (1 to 0x3FFFFFF) keeps ids apart across the database's life, the sequence,
// seeded once from the system random generator, keeps apart ids whose
// counter came back after the counter was lost or wrapped.
//
// Threads: owning thread only (the task manager's member).

#include <cstdint>
#include <functional>

namespace QzTessary {

class CTaskIdAllocator {
 public:
  // Fills the sequence; false when the generator failed (tried again at the
  // next allocation).
  using RandomSource = std::function<bool(uint32_t* sequence)>;

  static constexpr uint64_t kNoId = ~uint64_t{0};
  static constexpr uint64_t kCounterMask = 0x3FFFFFF;

  // The system random generator by default; tests pass their own.
  explicit CTaskIdAllocator(RandomSource random = SystemRandomSource());

  uint64_t Allocate();
  // Raises the counter past `value`: an id, a stored counter value (as the
  // Configuration key "MaxTaskId" holds it), or kNoId at the end of the
  // start-up load, which only makes an unknown counter 1.
  void Update(uint64_t value);

  // kNoId while not yet known.
  uint64_t GetCounter() const { return counter_; }
  // The value "MaxTaskId" stores for a task id: its counter part.
  static uint64_t CounterPartOf(uint64_t id) { return (id >> 26) & kCounterMask; }

  static RandomSource SystemRandomSource();

 private:
  // Immutable after construction.
  const RandomSource random_;
  // Owning thread only.
  uint32_t sequence_ = 0;
  bool seeded_ = false;
  uint64_t counter_ = kNoId;
};

}  // namespace QzTessary
