// The flat task-to-position map of the task lists, checked against
// std::unordered_map: a removal that breaks a probe run loses the values
// behind it, which the lists would read as tasks not listed.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "taskmgr/CTaskPositionIndex.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskCacheItem;
using QzTessary::CTaskPositionIndex;

// Keys only: the map never reads through them.
CTaskCacheItem* Key(size_t n) { return reinterpret_cast<CTaskCacheItem*>(uintptr_t{64} * (n + 1)); }

void ExpectSameAs(const CTaskPositionIndex& index, const std::unordered_map<CTaskCacheItem*, uint32_t>& model,
                  size_t keyCount) {
  ASSERT_EQ(index.Size(), model.size());
  for (size_t n = 0; n < keyCount; ++n) {
    const uint32_t* value = index.Find(Key(n));
    auto expected = model.find(Key(n));
    if (expected == model.end()) {
      EXPECT_EQ(value, nullptr) << "key " << n;
    } else {
      ASSERT_NE(value, nullptr) << "key " << n;
      EXPECT_EQ(*value, expected->second) << "key " << n;
    }
  }
}

TEST(CTaskPositionIndexTest, FollowsAModelThroughGrowthOverwritesAndRemovals) {
  // Few keys in a small table: long probe runs that wrap around the end.
  for (size_t keyCount : {7u, 40u, 600u}) {
    SCOPED_TRACE(keyCount);
    std::mt19937 random(static_cast<uint32_t>(keyCount));
    std::uniform_int_distribution<size_t> pick(0, keyCount - 1);
    CTaskPositionIndex index;
    std::unordered_map<CTaskCacheItem*, uint32_t> model;
    for (uint32_t step = 0; step < 6000; ++step) {
      CTaskCacheItem* key = Key(pick(random));
      if (random() % 3 == 0) {
        EXPECT_EQ(index.Erase(key), model.erase(key) == 1);
      } else {
        index.Set(key, step);
        model[key] = step;
      }
      if (step % 500 == 0) ExpectSameAs(index, model, keyCount);
    }
    ExpectSameAs(index, model, keyCount);
    for (size_t n = 0; n < keyCount; ++n) index.Erase(Key(n));
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(Key(0)), nullptr);
  }
}

TEST(CTaskPositionIndexTest, AnEmptyMapFindsAndErasesNothing) {
  CTaskPositionIndex index;
  EXPECT_EQ(index.Find(Key(1)), nullptr);
  EXPECT_FALSE(index.Erase(Key(1)));
  index.Set(Key(1), 5);
  EXPECT_FALSE(index.Erase(Key(2)));
  ASSERT_NE(index.Find(Key(1)), nullptr);
  EXPECT_EQ(*index.Find(Key(1)), 5u);
}

}  // namespace
}  // namespace tessary::test
