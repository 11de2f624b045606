// The category manager as the kernel drives it before categories exist: its
// start and stop and the id counters from the stored configuration.

#include <gtest/gtest.h>

#include "category/CCategoryMgr.h"
#include "platform/com/EmbeddedObject.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryMgr;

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
  ICategory* root = reinterpret_cast<ICategory*>(0x1);
  EXPECT_EQ(manager.GetRootCategory(&root), E_INVALIDARG) << "not null-initialised";
  root = nullptr;
  EXPECT_EQ(manager.GetRootCategory(&root), E_FAIL);
  EXPECT_EQ(root, nullptr);
}

}  // namespace
}  // namespace tessary::test
