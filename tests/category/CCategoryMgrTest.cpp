// The category manager as the kernel drives it before categories exist: its
// start and stop and the id counters from the stored configuration.

#include <gtest/gtest.h>

#include <functional>

#include "category/CCategoryMgr.h"
#include "platform/com/EmbeddedObject.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryMgr;

// Exercises a bare manager, with no driver and no database, through its id counters, its
// initialised state and its schedule strategies. Each counter case first raises the counter, then
// applies a stored maximum and checks the returned next id, on one manager for category ids and a
// second for view ids. The other two tests call Initialize before they use the root category,
// because a stopped manager answers E_FAIL for it.
TEST(CCategoryMgrTest, NextIdsFollowTheStoredMaximum) {
  constexpr uint32_t kNone = ~uint32_t{0};
  struct Case {
    const char* label;
    uint32_t first;  // applied first (kNone: none)
    uint32_t stored;
    uint32_t next;
  };
  const Case cases[] = {
      {"unset counter takes stored + 1", kNone, 41, 42},
      {"a counter above the stored id stays", 50, 41, 50},
      {"a counter at the stored id moves past it", 41, 41, 42},
      {"no stored id with an unset counter starts at 0", kNone, kNone, 0},
      {"no stored id keeps a set counter", 7, kNone, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::EmbeddedObject<CCategoryMgr> categories;
    platform::EmbeddedObject<CCategoryMgr> views;
    if (c.first != kNone) {
      // Applying the id before `first` brings the counter to `first`: 49 gives 50, which the
      // stored 41 then leaves alone, while 40 gives 41, which the stored 41 moves on to 42.
      categories.UpdateNextCategoryId(c.first == 0 ? 0 : c.first - 1);
      views.UpdateNextCategoryViewId(c.first == 0 ? 0 : c.first - 1);
    }
    EXPECT_EQ(categories.UpdateNextCategoryId(c.stored), c.next);
    EXPECT_EQ(views.UpdateNextCategoryViewId(c.stored), c.next);
  }
}

TEST(CCategoryMgrTest, InitializeAndUninitializeSetTheInitialisedState) {
  platform::EmbeddedObject<CCategoryMgr> manager;
  EXPECT_FALSE(manager.IsInitialized());
  EXPECT_EQ(manager.Initialize(), S_OK);
  EXPECT_TRUE(manager.IsInitialized());
  EXPECT_EQ(manager.FindCurrentUserCategory(), nullptr);
  manager.Uninitialize();
  EXPECT_FALSE(manager.IsInitialized());
  // A marker that is never dereferenced. The filled pointer must be refused before the manager's
  // state is looked at, or the stopped manager would answer E_FAIL here as well.
  ICategory* root = reinterpret_cast<ICategory*>(0x1);
  EXPECT_EQ(manager.GetRootCategory(&root), E_INVALIDARG) << "not null-initialised";
  root = nullptr;
  EXPECT_EQ(manager.GetRootCategory(&root), E_FAIL);
  EXPECT_EQ(root, nullptr);
}

// The manager's and a category's strategies: unset until set, only the
// normal and unfinished views schedule, and each owner keeps its own.
TEST(CCategoryMgrTest, ScheduleStrategiesAcceptOnlySchedulableViewTypes) {
  platform::EmbeddedObject<CCategoryMgr> manager;
  ASSERT_EQ(manager.Initialize(), S_OK);
  ICategory* root = nullptr;
  ASSERT_EQ(manager.GetRootCategory(&root), S_OK);
  struct Owner {
    const char* label;
    std::function<HRESULT(ULONG, ULONG, ULONG)> set;
    std::function<HRESULT(ULONG*, ULONG*, ULONG*)> get;
  };
  const Owner owners[] = {
      {"manager", [&](ULONG t, ULONG m, ULONG s) { return manager.SetAggregateScheduleStrategy(t, m, s); },
       [&](ULONG* t, ULONG* m, ULONG* s) { return manager.GetAggregateScheduleStrategy(t, m, s); }},
      {"category", [&](ULONG t, ULONG m, ULONG s) { return root->SetScheduleStrategy(t, m, s); },
       [&](ULONG* t, ULONG* m, ULONG* s) { return root->GetScheduleStrategy(t, m, s); }},
  };
  // The manager gets type 2 and the category type 0. The category is read after the manager has
  // been set and must still show all ones, so storage shared by the two would fail there.
  ULONG expectedType = 2;
  for (const Owner& owner : owners) {
    SCOPED_TRACE(owner.label);
    ULONG type = 0, running = 0, stall = 0;
    ASSERT_EQ(owner.get(&type, &running, &stall), S_OK);
    EXPECT_EQ(type, ~ULONG{0});
    EXPECT_EQ(running, ~ULONG{0});
    EXPECT_EQ(stall, ~ULONG{0});
    for (ULONG refused : {1u, 3u, 4u, 5u}) EXPECT_EQ(owner.set(refused, 1, 1), E_INVALIDARG) << refused;
    ASSERT_EQ(owner.set(expectedType, 3, 60), S_OK);
    ASSERT_EQ(owner.get(&type, &running, &stall), S_OK);
    EXPECT_EQ(type, expectedType);
    EXPECT_EQ(running, 3u);
    EXPECT_EQ(stall, 60u);
    EXPECT_EQ(owner.get(&type, nullptr, &stall), E_INVALIDARG);
    expectedType = 0;  // the category's must not be the manager's
  }
  root->Release();
  manager.Uninitialize();
}

}  // namespace
}  // namespace tessary::test
