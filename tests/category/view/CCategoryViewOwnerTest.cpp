// The view container: creation and lookup per type and tag, tag assignment,
// destruction with its events and row, the schedule view, and the view
// enumerator.

#include <gtest/gtest.h>

#include "category/view/CategoryViewType.h"
#include "tessary/ResultCodes.h"
#include "tests/category/view/ViewTestSite.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryView;
using QzTessary::CCategoryViewOwner;
using Words = std::vector<std::string>;
constexpr uint32_t kNoTag = CCategoryView::kNoTag;

// The owner is built without a category, as a manager's container is; the site records the rows,
// events and log entries that the tests read.
class CCategoryViewOwnerTest : public ::testing::Test {
 protected:
  // The local reference ends on return, so the raw pointer is good for as long as the owner keeps
  // the view. It is null when creation was refused.
  CCategoryView* Create(uint32_t type, uint32_t tag, HRESULT expected = S_OK) {
    platform::ComPtr<CCategoryView> view;
    EXPECT_EQ(owner_.CreateViewAndStore(type, tag, u"", u"", view), expected);
    return view.Get();
  }
  // Keeps the owner's own order, so tests can check where a view was placed.
  std::vector<uint32_t> TagsOfType(uint32_t type) {
    std::vector<uint32_t> tags;
    for (CCategoryView* view : owner_.Views()) {
      if (view->Type() == type) tags.push_back(view->TagValue());
    }
    return tags;
  }

  ViewTestSite site_;
  // Takes the site's address, so it must be declared after site_; members are destroyed in reverse
  // order, and the owner goes first.
  CCategoryViewOwner owner_{&site_, nullptr};
};

TEST_F(CCategoryViewOwnerTest, OneViewPerTypeAndTagWithTheUntaggedOneFirst) {
  // Created first so that the untagged view has to be placed ahead of it. Ids follow creation,
  // giving 0 to the tagged view and 1 to the untagged one, while the list order is the reverse.
  CCategoryView* tagged = Create(QzTessary::CVT_Normal, 4);
  CCategoryView* untagged = Create(QzTessary::CVT_Normal, kNoTag);
  EXPECT_EQ(TagsOfType(QzTessary::CVT_Normal), (std::vector<uint32_t>{kNoTag, 4}));
  EXPECT_EQ(site_.created, (std::vector<uint32_t>{0, 1})) << "each new view's row";
  EXPECT_EQ(Create(QzTessary::CVT_Normal, 4, S_FALSE), tagged);
  EXPECT_EQ(site_.created.size(), 2u) << "an existing view stores nothing";
  EXPECT_EQ(owner_.FindViewById(1), untagged);
  EXPECT_EQ(owner_.FindView(QzTessary::CVT_Finished, kNoTag), nullptr);
  // Type 5 is past the last view type, and tag 0 names no bit; both are refused without a view.
  EXPECT_EQ(Create(5, kNoTag, E_INVALIDARG), nullptr);
  EXPECT_EQ(Create(QzTessary::CVT_Normal, 0, E_INVALIDARG), nullptr);
}

TEST_F(CCategoryViewOwnerTest, AssignsTheLowestFreeTagBit) {
  // Bits 1 and 4 are taken by views of different types, and the untagged view takes none. The
  // lowest bit free across all types is therefore 2.
  Create(QzTessary::CVT_Normal, 1);
  Create(QzTessary::CVT_Finished, 4);
  Create(QzTessary::CVT_Finished, kNoTag);
  EXPECT_EQ(owner_.AssignTagValue(), 2u);
  CCategoryViewOwner full(&site_, nullptr);
  // Uses up all 32 bits, spread over the types 0 to 4. The answer is then 0, which cannot be
  // mistaken for a tag because creation refuses it.
  for (uint32_t bit = 0; bit < 32; ++bit) {
    platform::ComPtr<CCategoryView> view;
    ASSERT_EQ(full.CreateView(bit % 5, uint32_t{1} << bit, u"", u"", view), S_OK);
  }
  EXPECT_EQ(full.AssignTagValue(), 0u);
}

TEST_F(CCategoryViewOwnerTest, DestroyingAViewFiresItsEventsAndDeletesItsRow) {
  Create(QzTessary::CVT_Unfinished, kNoTag);
  site_.log.Take();
  EXPECT_EQ(owner_.DestroyView(QzTessary::CVT_Unfinished, 8), S_OK);
  EXPECT_EQ(site_.log.Take(), Words{}) << "no such view: nothing happens";

  // The row is deleted before the view is let go, so a failure here leaves both in place and a
  // later attempt can succeed.
  site_.destroyResult = E_FAIL;
  EXPECT_EQ(owner_.DestroyView(QzTessary::CVT_Unfinished, kNoTag), E_FAIL);
  EXPECT_NE(owner_.FindView(QzTessary::CVT_Unfinished, kNoTag), nullptr) << "a row that cannot go keeps the view";

  site_.destroyResult = S_OK;
  // Limits the event check to the attempt that succeeds. The log is not emptied here, so the
  // single pair expected at the end also shows that the failed attempt logged nothing.
  site_.leaving.clear();
  EXPECT_EQ(owner_.DestroyView(QzTessary::CVT_Unfinished, kNoTag), S_OK);
  EXPECT_EQ(owner_.FindView(QzTessary::CVT_Unfinished, kNoTag), nullptr);
  // Both attempts asked for row 0, the failed one included.
  EXPECT_EQ(site_.destroyed, (std::vector<uint32_t>{0, 0}));
  ASSERT_EQ(site_.leaving.size(), 2u);
  EXPECT_EQ(site_.leaving[0].what, "destroying");
  EXPECT_EQ(site_.leaving[1].what, "destroyed");
  EXPECT_EQ(site_.leaving[0].category, nullptr) << "a manager's view leaves as an aggregate view";
  EXPECT_EQ(site_.log.Take(), (Words{"Uninitializing", "Uninitialized"}));
}

TEST_F(CCategoryViewOwnerTest, ClearTakesEveryViewWithoutDeletingRows) {
  Create(QzTessary::CVT_Normal, kNoTag);
  Create(QzTessary::CVT_RecycleBin, kNoTag);
  ViewTasks tasks;
  // Makes a view hold a task, so Clear is tried on views with content.
  owner_.NotifyTaskChanged(tasks.Add(QzTessary::TS_Stopped), QzTessary::CTaskBasic::kChangeStatus);
  EXPECT_FALSE(owner_.IsEmpty());
  owner_.Clear();
  EXPECT_TRUE(owner_.Views().empty());
  EXPECT_TRUE(owner_.IsEmpty());
  EXPECT_TRUE(site_.destroyed.empty());
  // Two views with two events each, "destroying" and "destroyed": clearing announces the views
  // just as destruction does, though the rows stay.
  EXPECT_EQ(site_.leaving.size(), 4u);
}

TEST_F(CCategoryViewOwnerTest, TheScheduleViewIsTheUntaggedFirstViewOfTheScheduleType) {
  CCategoryView* tagged = Create(QzTessary::CVT_Unfinished, 2);
  EXPECT_EQ(owner_.GetScheduleView(), nullptr) << "no strategy";
  ASSERT_EQ(owner_.SetScheduleStrategy(QzTessary::CVT_Unfinished, 3, 60), S_OK);
  // Just the first view of the type is considered. Once the untagged view is created it goes ahead
  // of the tagged one and becomes the schedule view.
  EXPECT_EQ(owner_.GetScheduleView(), nullptr) << "the first view carries a tag";
  CCategoryView* untagged = Create(QzTessary::CVT_Unfinished, kNoTag);
  EXPECT_EQ(owner_.GetScheduleView(), untagged);
  EXPECT_NE(untagged, tagged);
  EXPECT_EQ(owner_.GetMaxRunningTaskCount(), 3u);
  EXPECT_EQ(owner_.GetStallSeconds(), 60u);
}

TEST_F(CCategoryViewOwnerTest, EnumeratorWalksTheViewsInTypeOrder) {
  // Created in the opposite of type order, so creation order cannot pass for the expected one.
  CCategoryView* finished = Create(QzTessary::CVT_Finished, kNoTag);
  CCategoryView* normal = Create(QzTessary::CVT_Normal, kNoTag);
  IEnumCategoryView* enumerator = nullptr;
  ASSERT_EQ(owner_.EnumViews(&enumerator), S_OK);
  ICategoryView* views[3] = {};
  ULONG fetched = 0;
  // Asking for three when two are left still delivers the two. A caller has to go by `fetched`,
  // not by the result code, to know what it must release.
  EXPECT_EQ(enumerator->Next(3, views, &fetched), GEN_E_NO_MORE_ITEMS);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(CCategoryView::FromInterface(views[0]), normal);
  EXPECT_EQ(CCategoryView::FromInterface(views[1]), finished);
  for (ULONG i = 0; i < fetched; ++i) views[i]->Release();
  EXPECT_EQ(enumerator->Reset(), S_OK);
  // Moves the cursor to position 1; the clone must start there and so return the finished view
  // first.
  EXPECT_EQ(enumerator->Skip(1), S_OK);
  IEnumCategoryView* clone = nullptr;
  ASSERT_EQ(enumerator->Clone(&clone), S_OK);
  EXPECT_EQ(enumerator->Clone(&clone), E_INVALIDARG) << "the out pointer must be empty";
  ICategoryView* next = nullptr;
  EXPECT_EQ(clone->Next(1, &next, &fetched), S_OK) << "the clone keeps the cursor";
  EXPECT_EQ(CCategoryView::FromInterface(next), finished);
  next->Release();
  // The clone has already returned its last view, so there is nothing left to skip.
  EXPECT_EQ(clone->Skip(1), GEN_E_NO_MORE_ITEMS);
  clone->Release();
  enumerator->Release();
}

}  // namespace
}  // namespace tessary::test
