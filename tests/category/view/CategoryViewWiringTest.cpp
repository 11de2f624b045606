// The views as the category manager and its categories hold them: the
// aggregate views made at start, a category's views, the routing of task
// notices, the current view and the private gate on view lookups.

#include <gtest/gtest.h>

#include "category/view/CCategoryView.h"
#include "category/view/CategoryViewType.h"
#include "tests/category/CategoryStoreFixture.h"
#include "tests/category/view/ViewTestSite.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
using QzTessary::CCategoryView;
using QzTessary::CTaskBasic;
using Ids = std::vector<ULONGLONG>;
constexpr ULONG kNoTag = CCategoryView::kNoTag;

class CategoryViewWiringTest : public CategoryStoreTest {
 protected:
  // Gives null unless the lookup answers S_OK. The reference is dropped at once, so the pointer is
  // good only until the manager destroys the view.
  CCategoryView* Aggregate(ULONG type) {
    ICategoryView* view = nullptr;
    if (categories_->GetAggregateCategoryView(type, kNoTag, &view) != S_OK) return nullptr;
    view->Release();  // the manager holds it
    return CCategoryView::FromInterface(view);
  }
  // The same for a view held by a category. A null result is itself an expected answer in the
  // tests that check a type is absent.
  static CCategoryView* ViewOf(CCategory* category, ULONG type) {
    ICategoryView* view = nullptr;
    if (category->GetView(type, kNoTag, &view) != S_OK) return nullptr;
    view->Release();
    return CCategoryView::FromInterface(view);
  }
};

TEST_F(CategoryViewWiringTest, ManagerAndCategoriesHoldTheirViewTypes) {
  IEnumCategoryView* enumerator = nullptr;
  ASSERT_EQ(categories_->EnumAggregateCategoryView(&enumerator), S_OK);
  std::vector<ULONG> types;
  ICategoryView* view = nullptr;
  ULONG fetched = 0;
  // Next hands out one referenced view per call and stops answering S_OK at the end. Each view is
  // released before the pointer is reused, or it would leak.
  while (enumerator->Next(1, &view, &fetched) == S_OK) {
    ULONG type = 0;
    view->GetType(&type);
    types.push_back(type);
    view->Release();
    view = nullptr;
  }
  enumerator->Release();
  // The enumeration order is part of the check, not just the set of types.
  EXPECT_EQ(types, (std::vector<ULONG>{0, 2, 3, 4}));

  CCategory* child = Create(Root());
  ASSERT_NE(ViewOf(child, QzTessary::CVT_Finished), nullptr) << "a new category gets the category view types";
  // The normal type is not among those a category gets on creation, so the test can create and
  // destroy it below without meeting an existing one.
  EXPECT_EQ(ViewOf(child, QzTessary::CVT_Normal), nullptr);
  ICategoryView* created = nullptr;
  EXPECT_EQ(child->CreateView(QzTessary::CVT_Normal, kNoTag, nullptr, nullptr, &created), S_OK);
  ICategoryView* again = nullptr;
  // Asking for the same type and tag again is no error: S_FALSE comes with the existing view,
  // which carries its own reference and needs its own Release.
  EXPECT_EQ(child->CreateView(QzTessary::CVT_Normal, kNoTag, nullptr, nullptr, &again), S_FALSE);
  EXPECT_EQ(again, created);
  again->Release();
  ICategory* owner = nullptr;
  // A category's view can name its category, unlike a view of the manager, which answers E_FAIL.
  ASSERT_EQ(created->GetCategory(&owner), S_OK);
  EXPECT_EQ(CCategory::FromInterface(owner), child);
  owner->Release();
  // The test's last reference goes before DestroyView, leaving the category's own hold as the one
  // being tested.
  created->Release();
  EXPECT_EQ(child->DestroyView(QzTessary::CVT_Normal, kNoTag), S_OK);
  EXPECT_EQ(ViewOf(child, QzTessary::CVT_Normal), nullptr);
  // 7 is not a view type, so the request is refused as invalid.
  EXPECT_EQ(child->CreateView(7, kNoTag, nullptr, nullptr, &created), E_INVALIDARG);
}

TEST_F(CategoryViewWiringTest, TaskNoticesReachTheAggregateAndTheCategoryViews) {
  CCategory* child = Create(Root());
  platform::ComPtr<CTaskBasic> task;
  ASSERT_EQ(CTaskBasic::Create(task), S_OK);
  task->SetTaskId(5);
  task->SetStatusField(QzTessary::TS_Succeeded);
  // The owner is set before the notice, because the manager has to find the category's views
  // through it. One notice must reach both those views and the aggregate ones.
  task->SetOwnerSilently(static_cast<ICategory*>(child));
  categories_->OnTaskChanged(task.Get(), CTaskBasic::kChangeStatus);
  EXPECT_EQ(IdsOf(*ViewOf(child, QzTessary::CVT_Finished)), Ids{5});
  EXPECT_EQ(IdsOf(*Aggregate(QzTessary::CVT_Finished)), Ids{5});
  EXPECT_EQ(IdsOf(*Aggregate(QzTessary::CVT_Normal)), Ids{5});
  EXPECT_EQ(IdsOf(*Aggregate(QzTessary::CVT_Unfinished)), Ids{});

  task->SetBackgroundFlag(TRUE);
  // The mask is 0, so the views must drop the task because of its background flag and not because
  // a change bit told them to.
  categories_->OnTaskChanged(task.Get(), 0);
  EXPECT_EQ(IdsOf(*ViewOf(child, QzTessary::CVT_Finished)), Ids{}) << "a task turned background leaves";
  EXPECT_EQ(IdsOf(*Aggregate(QzTessary::CVT_Finished)), Ids{});
  EXPECT_EQ(IdsOf(*Aggregate(QzTessary::CVT_Normal)), Ids{});
}

TEST_F(CategoryViewWiringTest, AViewListsItsOwnTasksAndWithTheFlagThoseOfTheSameViewBelow) {
  CCategory* parent = Create(Root());
  CCategory* child = Create(parent);
  ICategoryView* normal = nullptr;
  // Gives the parent a second view that also takes the finished task. The child has no normal
  // view, only what it got on creation.
  ASSERT_EQ(parent->CreateView(QzTessary::CVT_Normal, kNoTag, nullptr, nullptr, &normal), S_OK);
  normal->Release();
  std::vector<platform::ComPtr<CTaskBasic>> tasks;
  // Task 1 goes to the parent and task 2 to the child, which tells the two levels apart in the
  // results.
  for (CCategory* owner : {parent, child}) {
    tasks.emplace_back();
    ASSERT_EQ(CTaskBasic::Create(tasks.back()), S_OK);
    tasks.back()->SetTaskId(tasks.size());
    tasks.back()->SetStatusField(QzTessary::TS_Succeeded);
    tasks.back()->SetOwnerSilently(static_cast<ICategory*>(owner));
    categories_->OnTaskChanged(tasks.back().Get(), CTaskBasic::kChangeStatus);
  }
  // Collects the ids of the parent's finished view. Each array element holds a reference that must
  // be released separately, before the array itself is handed back.
  auto all = [&](BOOL withChildren) {
    ITaskBasic** array = nullptr;
    ULONG count = 0;
    EXPECT_EQ(ViewOf(parent, QzTessary::CVT_Finished)->GetAllTask(withChildren, &array, &count), S_OK);
    Ids ids;
    for (ULONG i = 0; i < count; ++i) {
      ULONGLONG id = 0;
      array[i]->GetId(&id);
      ids.push_back(id);
      array[i]->Release();
    }
    ViewOf(parent, QzTessary::CVT_Finished)->FreeTaskArray(array);
    return ids;
  };
  EXPECT_EQ(all(FALSE), Ids{1}) << "the category's normal view holds the task too, yet it is listed once";
  // The parent's own task comes first, followed by the one from the child's finished view.
  EXPECT_EQ(all(TRUE), (Ids{1, 2}));
}

TEST_F(CategoryViewWiringTest, DestroyingTheCurrentViewClearsIt) {
  ASSERT_EQ(categories_->CreateAggregateCategoryView(QzTessary::CVT_Normal, 8, nullptr, nullptr), S_OK);
  EXPECT_EQ(categories_->CreateAggregateCategoryView(QzTessary::CVT_Normal, 8, nullptr, nullptr), S_FALSE);
  ULONG tag = 0;
  EXPECT_EQ(categories_->AssignAggregateCategoryViewTagValue(&tag), S_OK);
  // With only tag 8 in use, the first value assigned is 1.
  EXPECT_EQ(tag, 1u);
  ICategoryView* view = nullptr;
  ASSERT_EQ(categories_->GetAggregateCategoryView(QzTessary::CVT_Normal, 8, &view), S_OK);
  EXPECT_EQ(categories_->SetCurrentCategoryView(view), S_OK);
  // From here the test holds no reference, so destroying the view must also clear the manager's
  // record of it as the current one.
  view->Release();
  EXPECT_EQ(categories_->DestroyAggregateCategoryView(QzTessary::CVT_Normal, 8), S_OK);
  ICategoryView* current = nullptr;
  // S_FALSE with a null pointer means that there is no current view; it is not a failure.
  EXPECT_EQ(categories_->GetCurrentCategoryView(&current), S_FALSE);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(categories_->DestroyAggregateCategoryView(5, 8), E_INVALIDARG);
}

TEST_F(CategoryViewWiringTest, ScheduleStrategiesTakeOnlyTheNormalAndUnfinishedTypes) {
  ULONG type = 0, running = 0, stall = 0;
  EXPECT_EQ(categories_->GetAggregateScheduleStrategy(&type, &running, &stall), S_OK);
  // An unset strategy reports kNoTag as its type, because 0 is a real type (CVT_Normal, as the
  // category's answer below shows).
  EXPECT_EQ(type, kNoTag) << "unset";
  EXPECT_EQ(categories_->SetAggregateScheduleStrategy(QzTessary::CVT_Finished, 2, 30), E_INVALIDARG);
  EXPECT_EQ(categories_->SetAggregateScheduleStrategy(QzTessary::CVT_Unfinished, 2, 30), S_OK);
  // Setting the strategy also chooses the schedule view: the aggregate view of the given type.
  EXPECT_EQ(categories_->AggregateViews().GetScheduleView(), Aggregate(QzTessary::CVT_Unfinished));
  CCategory* child = Create(Root());
  EXPECT_EQ(child->SetScheduleStrategy(QzTessary::CVT_Normal, 1, 10), S_OK);
  EXPECT_EQ(child->GetScheduleStrategy(&type, &running, &stall), S_OK);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(running, 1u);
  EXPECT_EQ(stall, 10u);
}

TEST_F(CategoryViewWiringTest, ViewLookupByIdOpensPrivateViewsOnlyForTheirOwner) {
  // The current user as the manager sees it. Each case below replaces it before its lookup.
  userId_ = u"owner";
  CCategory* shared = Create(Root());
  CCategory* privateOne = Create(Root());
  ASSERT_EQ(privateOne->SetUserName(u"owner"), S_OK);
  // Fixed ids let the cases name the views directly: 40 is shared, 41 is private to "owner", 42
  // belongs to the manager and 43 is left unused.
  ViewOf(shared, QzTessary::CVT_Finished)->SetId(40);
  ViewOf(privateOne, QzTessary::CVT_Finished)->SetId(41);
  Aggregate(QzTessary::CVT_Normal)->SetId(42);
  struct Case {
    const char* label;
    const char16_t* user;
    ULONG id;
    HRESULT result;
  };
  const Case cases[] = {
      {"an aggregate view", u"other", 42, S_OK},
      {"a shared category's view", u"other", 40, S_OK},
      {"a private view for another user", u"other", 41, E_ACCESSDENIED},
      {"a private view for its owner", u"owner", 41, S_OK},
      {"an unknown id", u"owner", 43, E_FAIL},
      {"the id of views without a row", u"owner", kNoTag, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    userId_ = c.user;
    ICategoryView* view = nullptr;
    EXPECT_EQ(categories_->GetCategoryViewFromId(c.id, &view), c.result);
    // Refused lookups are expected to leave the pointer null, so there is nothing to compare or
    // release for them.
    if (view == nullptr) continue;
    ULONG id = 0;
    view->GetId(&id);
    EXPECT_EQ(id, c.id);
    view->Release();
  }
}

}  // namespace
}  // namespace tessary::test
