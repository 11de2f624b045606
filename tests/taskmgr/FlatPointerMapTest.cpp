// The flat pointer map of the task lists and the task cache, checked
// against std::unordered_map: a removal that breaks a probe run loses the
// values behind it, which a list would read as a task not listed.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "taskmgr/CTaskCacheItem.h"
#include "taskmgr/FlatPointerMap.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskCacheItem;
using Map = QzTessary::FlatPointerMap<CTaskCacheItem, uint32_t>;

// Keys only: the map never reads through them.
CTaskCacheItem* Key(size_t n) { return reinterpret_cast<CTaskCacheItem*>(uintptr_t{64} * (n + 1)); }

void ExpectSameAs(const Map& index, const std::unordered_map<CTaskCacheItem*, uint32_t>& model,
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

TEST(FlatPointerMapTest, FollowsAModelThroughGrowthOverwritesAndRemovals) {
  // Few keys in a small table: long probe runs that wrap around the end.
  for (size_t keyCount : {7u, 40u, 600u}) {
    SCOPED_TRACE(keyCount);
    std::mt19937 random(static_cast<uint32_t>(keyCount));
    std::uniform_int_distribution<size_t> pick(0, keyCount - 1);
    Map index;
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

TEST(FlatPointerMapTest, ClearingForgetsEveryKeyAndTheMapServesAgain) {
  Map index;
  for (size_t n = 0; n < 100; ++n) index.Set(Key(n), static_cast<uint32_t>(n));
  index.Clear();
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_FALSE(index.Contains(Key(5)));
  index.Set(Key(5), 9);
  ASSERT_TRUE(index.Contains(Key(5)));
  EXPECT_EQ(*index.Find(Key(5)), 9u);
}

TEST(FlatPointerMapTest, AnEmptyMapFindsAndErasesNothing) {
  Map index;
  EXPECT_EQ(index.Find(Key(1)), nullptr);
  EXPECT_FALSE(index.Erase(Key(1)));
  index.Set(Key(1), 5);
  EXPECT_FALSE(index.Erase(Key(2)));
  ASSERT_NE(index.Find(Key(1)), nullptr);
  EXPECT_EQ(*index.Find(Key(1)), 5u);
}

}  // namespace
}  // namespace tessary::test
