/*
 * Builds task ids from a counter and a running sequence, and raises the counter past the ids and
 * stored counters passed to Update.
 */
#include "taskmgr/CTaskIdAllocator.h"

#include <utility>

#include "platform/log/DiagnosticLog.h"
#include "platform/random/SystemRandom.h"

namespace QzTessary {

CTaskIdAllocator::CTaskIdAllocator(RandomSource random) : random_(std::move(random)) {}

CTaskIdAllocator::RandomSource CTaskIdAllocator::SystemRandomSource() {
  return [](uint32_t* sequence) { return tessary::platform::FillRandomBytes(sequence, sizeof *sequence); };
}

uint64_t CTaskIdAllocator::Allocate() {
  if (!seeded_) {
    seeded_ = random_(&sequence_);
    if (!seeded_) tessary::platform::LogCause("the id sequence could not be seeded; trying at the next id");
  }
  // Also the unknown counter (all ones): ids then start at counter 1.
  if (counter_ > kCounterMask) counter_ = 1;
  // Counter 3 and sequence 5 give 3 * 0x4000000 + 5 = 0xC000005, whose counter part is 3 again.
  uint64_t id = counter_ * (kCounterMask + 1) + (sequence_ & kCounterMask);
  ++sequence_;
  ++counter_;
  return id;
}

void CTaskIdAllocator::Update(uint64_t value) {
  if (value == kNoId) {
    if (counter_ == kNoId) counter_ = 1;
    return;
  }
  // The smallest id, with counter 1, is 0x4000000, so anything up to 0x3FFFFFF must be a bare
  // counter.
  uint64_t counter = value <= kCounterMask ? value : CounterPartOf(value);
  if (counter_ == kNoId || counter >= counter_) counter_ = counter + 1;
}

}  // namespace QzTessary
