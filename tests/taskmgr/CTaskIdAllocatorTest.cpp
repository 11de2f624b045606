// Task id allocation: the id layout, the counter restart, the seeding retry.

#include <gtest/gtest.h>

#include "taskmgr/CTaskIdAllocator.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskIdAllocator;

// Seeding succeeds at the first try with a known sequence, so whole ids can be written out as
// expected values.
CTaskIdAllocator::RandomSource FixedSeed(uint32_t seed) {
  return [=](uint32_t* sequence) {
    *sequence = seed;
    return true;
  };
}

TEST(CTaskIdAllocatorTest, IdsJoinTheCounterAndTheLowBitsOfTheSequence) {
  CTaskIdAllocator allocator(FixedSeed(0xF4000003u));  // low 26 bits: 3
  allocator.Update(4);                                 // a stored counter
  EXPECT_EQ(allocator.Allocate(), (uint64_t{5} << 26) + 3);
  EXPECT_EQ(allocator.Allocate(), (uint64_t{6} << 26) + 4);
  // The counter holds the next counter part to use: 5 and 6 have gone into ids, so 7 is left.
  EXPECT_EQ(allocator.GetCounter(), 7u);
}

TEST(CTaskIdAllocatorTest, TheLowBitsWrapWithoutTouchingTheCounterPart) {
  CTaskIdAllocator allocator(FixedSeed(0x3FFFFFF));
  allocator.Update(9);
  EXPECT_EQ(allocator.Allocate(), (uint64_t{10} << 26) + 0x3FFFFFF);
  // 0x3FFFFFF + 1 is 0x4000000, whose low 26 bits are zero. The carry is dropped; if it leaked
  // upwards the counter part would read 12 instead of 11.
  EXPECT_EQ(allocator.Allocate(), uint64_t{11} << 26);
}

TEST(CTaskIdAllocatorTest, AnUnknownOrExhaustedCounterRestartsAtOne) {
  CTaskIdAllocator unknown(FixedSeed(0));
  EXPECT_EQ(unknown.Allocate(), uint64_t{1} << 26);

  CTaskIdAllocator exhausted(FixedSeed(0));
  exhausted.Update(CTaskIdAllocator::kCounterMask);
  // Update stores the given value plus one, here one more than 26 bits can hold. The restart at 1
  // happens in the following Allocate, not in Update.
  EXPECT_EQ(exhausted.GetCounter(), 0x4000000u);
  EXPECT_EQ(exhausted.Allocate(), uint64_t{1} << 26);
  EXPECT_EQ(exhausted.GetCounter(), 2u);
}

TEST(CTaskIdAllocatorTest, AStoredCounterMakesTheNextCounterPartOneHigher) {
  CTaskIdAllocator allocator(FixedSeed(0));
  allocator.Update(41);
  // Passing kNoId must leave the stored 42 alone.
  allocator.Update(CTaskIdAllocator::kNoId);  // end of the start-up load
  EXPECT_EQ(CTaskIdAllocator::CounterPartOf(allocator.Allocate()), 42u);
}

TEST(CTaskIdAllocatorTest, SeedingIsTriedUntilItSucceedsAndThenNeverAgain) {
  int calls = 0;
  bool succeed = false;
  CTaskIdAllocator allocator([&](uint32_t* sequence) {
    ++calls;
    *sequence = 100;
    return succeed;
  });
  allocator.Allocate();
  allocator.Allocate();
  // A failed seeding does not stop Allocate, but each such call asks the source again.
  EXPECT_EQ(calls, 2);
  succeed = true;
  EXPECT_EQ(allocator.Allocate() & CTaskIdAllocator::kCounterMask, 100u);
  allocator.Allocate();
  EXPECT_EQ(calls, 3);
}

TEST(CTaskIdAllocatorTest, TheSystemGeneratorSeedsDifferentSequences) {
  // Two allocators agreeing on all 26 random bits in 8 tries is a 2^-200 event.
  bool differ = false;
  for (int attempt = 0; attempt < 8 && !differ; ++attempt) {
    CTaskIdAllocator first, second;
    // Both counter parts start at 1, so the mask leaves just the random bits to compare.
    differ = (first.Allocate() & CTaskIdAllocator::kCounterMask) != (second.Allocate() & CTaskIdAllocator::kCounterMask);
  }
  EXPECT_TRUE(differ);
}

}  // namespace
}  // namespace tessary::test
