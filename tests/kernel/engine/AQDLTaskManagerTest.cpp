// The map from adapter ids to engine handles, on its own.

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/engine/AQDLTaskManager.h"

namespace tessary::test {
namespace {

using QzTessary::AQDLTaskManager;

// The map is one instance for the whole process, and the first id must be exactly 1, so this test
// holds only where nothing has called NewId before it. Removing id 1 before the next NewId shows
// that a freed number is not reused.
TEST(AQDLTaskManagerTest, IdsStartAtOneAndHandlesAreSetOnce) {
  AQDLTaskManager& map = AQDLTaskManager::Instance();
  uint32_t first = map.NewId();
  EXPECT_EQ(first, 1u);
  map.Remove(first);
  uint32_t second = map.NewId();
  EXPECT_EQ(second, 2u) << "an id is never given twice";

  EXPECT_EQ(map.GetHandle(second), 0u) << "no handle until the engine made the task";
  map.SetHandle(second, 70);
  map.SetHandle(second, 71);
  EXPECT_EQ(map.GetHandle(second), 70u) << "a handle once set stays";
  map.SetHandle(first, 80);
  EXPECT_EQ(map.GetHandle(first), 0u) << "a removed id takes no handle";
  // Ids start at 1, so 0 belongs to no task, and 999 has not been given out yet; both read as "no
  // handle".
  EXPECT_EQ(map.GetHandle(0), 0u);
  EXPECT_EQ(map.GetHandle(999), 0u);
  map.Remove(second);
  EXPECT_EQ(map.GetHandle(second), 0u);
}

TEST(AQDLTaskManagerTest, ConcurrentFirstUseAndNewIdGiveDistinctIds) {
  constexpr int kThreads = 8;
  constexpr int kIds = 500;
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<AQDLTaskManager*> instances(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Instance is called inside the threads so that its first use is contended too. Each thread
      // writes only its own slot of the presized vectors, so the test needs no lock.
      instances[t] = &AQDLTaskManager::Instance();
      for (int i = 0; i < kIds; ++i) ids[t].push_back(instances[t]->NewId());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<uint32_t> all;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(instances[t], instances[0]);
    all.insert(ids[t].begin(), ids[t].end());
  }
  // The set drops duplicates, so 8 threads with 500 ids each must leave 4000 entries.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kIds));
  // One unbroken run: no id skipped or given twice.
  EXPECT_EQ(*all.rbegin() - *all.begin() + 1, static_cast<uint32_t>(kThreads * kIds));
}

}  // namespace
}  // namespace tessary::test
