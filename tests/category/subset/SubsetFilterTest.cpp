// Subset searches against a real "TaskDb.dat": the text matches as text
// (wildcard and escape characters included), matches come in view order
// with tasks outside the view last, a manager's view searches every public
// category, merges keep one item per view index, and a subset or view the
// client let go of during the search is still there for its result.

#include <string>
#include <utility>
#include <vector>

#include "category/subset/CCategoryViewSubsetFilter.h"
#include "category/subset/ICategoryViewSubsetFilter.h"
#include "category/view/CCategoryView.h"
#include "taskmgr/CEnumTask.h"
#include "tests/category/CategoryTaskFixture.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
using QzTessary::CTaskBasic;
using tessary::platform::ComPtr;
// Every bit set. The tests use it in two roles: as the tag argument that asks for an untagged
// view, and as the view index expected for a match that lies outside the view.
constexpr ULONG kNone = ~ULONG{0};

// Records each answer with the match count read at that moment. The tests keep it on the stack and
// hand out its address, so it has to outlive the search. A search that names it must pass cookie
// 9, which Complete checks.
class SearchDone final : public UncountedSink<ICategoryViewSubsetFilterFilterCallback> {
 public:
  HRESULT Complete(ICategoryViewSubsetFilter* subset, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(cookie, 9u);
    ULONG count = 0;
    // Read from inside the callback, because a test may have dropped its own reference to the
    // subset by now.
    EXPECT_EQ(subset->GetTaskCount(&count), S_OK) << "the subset is alive at completion";
    results.push_back(result);
    counts.push_back(count);
    return S_OK;
  }
  std::vector<HRESULT> results;
  std::vector<ULONG> counts;
};

class SubsetFilterTest : public CategoryTaskRowsTest {
 protected:
  // Gives both categories the same parent and a_ an untagged view of type 0. Tasks put into b_ can
  // then show whether a search of a_'s view stays within a_.
  void SetUp() override {
    CategoryTaskRowsTest::SetUp();
    a_ = Create(Root());
    b_ = Create(Root());
    ICategoryView* view = nullptr;
    ASSERT_EQ(a_->CreateView(0, kNone, nullptr, nullptr, &view), S_OK);
    // Takes over the reference that CreateView handed out, so resetting view_ gives up the
    // client's hold on the view.
    view_.Attach(view);
  }

  // A task of `category` named `name`, in the category's views.
  CTaskBasic* AddNamed(uint64_t id, CCategory* category, const std::string& name) {
    // The name goes straight into the stored row, which is where the search finds its text. It is
    // spliced into the statement as it stands, so it must hold no single quote; a backslash is an
    // ordinary character in an SQLite literal. Tasks take view positions in the order of these
    // calls.
    CTaskBasic* task = AddTask(id, category->Id());
    file_.Exec("UPDATE TaskBase SET Name='" + name + "' WHERE TaskId=" + std::to_string(id));
    ITaskBasic* inserted = task;
    EXPECT_EQ(static_cast<ICategory*>(category)->InsertTask(&inserted, 1), S_OK);
    return task;
  }
  // A subset of `view` after its search has completed.
  ComPtr<ICategoryViewSubsetFilter> Search(ICategoryView* view, const char16_t* text, ULONG kind = 0) {
    // The result arrives through the message loop, so this pumps until the callback has run;
    // returning earlier would leave the search with a pointer to a dead local. Kind 0 looks at the
    // task name and kind 1 at the BtTask display name.
    ComPtr<ICategoryViewSubsetFilter> subset;
    EXPECT_EQ(view->CreateSubsetFilter(kind, text, subset.Out()), S_OK);
    SearchDone done;
    EXPECT_EQ(subset->FilterAsync(&done, 9), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !done.results.empty(); }));
    EXPECT_EQ(done.results, std::vector<HRESULT>{S_OK});
    return subset;
  }
  // The matches as {task id, view index}, in item order.
  static std::vector<std::pair<uint64_t, ULONG>> Matches(ICategoryViewSubsetFilter* subset) {
    // The ids are read from the implementation's items and the view indexes through the interface,
    // item by item, so the two must agree on order and on count.
    const auto& items = QzTessary::CCategoryViewSubsetFilter::FromInterface(subset)->Items();
    std::vector<std::pair<uint64_t, ULONG>> matches;
    for (ULONG i = 0; i < items.size(); ++i) {
      ULONG index = 0;
      EXPECT_EQ(subset->GetTaskViewIndex(i, &index), S_OK);
      matches.emplace_back(items[i].taskId, index);
    }
    ULONG count = 0;
    EXPECT_EQ(subset->GetTaskCount(&count), S_OK);
    EXPECT_EQ(count, matches.size());
    return matches;
  }
  // For cases where the order of the ids matters but their view positions do not.
  std::vector<uint64_t> MatchIds(ICategoryViewSubsetFilter* subset) {
    std::vector<uint64_t> ids;
    for (const auto& [id, index] : Matches(subset)) ids.push_back(id);
    return ids;
  }

  CCategory* a_ = nullptr;
  CCategory* b_ = nullptr;
  ComPtr<ICategoryView> view_;
};

// Guards against the text acting as a pattern, matches out of view order,
// and the category restriction leaking tasks of other categories.
TEST_F(SubsetFilterTest, TheTextMatchesAsTextInViewOrder) {
  AddNamed(10, a_, "abc film");
  AddNamed(11, a_, "My ABC");
  AddNamed(12, a_, "100% done");
  AddNamed(13, a_, "1000 files");
  AddNamed(14, a_, "a_b");
  AddNamed(15, a_, "axb");
  AddNamed(16, a_, "back\\slash");
  AddNamed(17, a_, "backslash");
  AddNamed(20, b_, "abc elsewhere");
  // Position 1 holds task 11; moving it to position 0 makes view order differ from id order.
  // Without the move, the first case could not tell the two orders apart.
  const ULONG last[] = {1};
  ASSERT_EQ(view_->MoveTask(last, 1, 0), S_OK);  // view order 11, 10, 12, ...
  struct Case {
    const char* label;
    const char16_t* text;
    std::vector<uint64_t> ids;
  };
  // Each special character has a near miss beside it. If the percent sign were a wildcard, "100%"
  // would also find 13 "1000 files"; if the underscore were one, "a_b" would also find 15 "axb".
  // The single backslash finds 16 and not 17. Task 20 holds "abc" but belongs to b_, so it is in
  // none of these lists.
  const Case cases[] = {
      {"ASCII letters fold; view order, not id order", u"abc", {11, 10}},
      {"a percent sign is no wildcard", u"100%", {12}},
      {"an underscore is no wildcard", u"a_b", {14}},
      {"the escape character is itself", u"\\", {16}},
      {"nothing matches", u"zzz", {}},
      {"no text matches every name", nullptr, {11, 10, 12, 13, 14, 15, 16, 17}},
  };
  for (const Case& c : cases) {
    ComPtr<ICategoryViewSubsetFilter> subset = Search(view_.Get(), c.text);
    EXPECT_EQ(MatchIds(subset.Get()), c.ids) << c.label;
  }
  // The indexes are positions after the move: 11 now stands at 0 and 10 at 1.
  EXPECT_EQ(Matches(Search(view_.Get(), u"abc").Get()),
            (std::vector<std::pair<uint64_t, ULONG>>{{11, 0}, {10, 1}}));

  ComPtr<ICategoryView> all;
  // The move above changed a_'s view alone, so here 10 still comes before 11.
  ASSERT_EQ(categories_->GetAggregateCategoryView(0, kNone, all.Out()), S_OK);
  EXPECT_EQ(MatchIds(Search(all.Get(), u"ABC").Get()), (std::vector<uint64_t>{10, 11, 20}))
      << "a manager's view searches every public category";
}

// The base names x, y and z contain no "50%", so a search that looked in the wrong column would
// show up as a different set of matches.
TEST_F(SubsetFilterTest, BtDisplayNamesAreSearchedAndTasksOutsideTheViewComeLast) {
  AddNamed(30, a_, "x");
  AddNamed(31, a_, "y");
  AddNamed(32, a_, "z");
  // A row without a task object: the search can find it in the table, but the view has no position
  // to report for it.
  file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId, Type, Status, RemovingToRecycleTime, UserRead, Playable, "
             "TagValue, Name) VALUES(33," + std::to_string(a_->Id()) + ",1,0,0,0,0,0,'not loaded 50%')");
  // Task 31 is the near miss: its text holds "50" without the percent sign and would match if the
  // sign acted as a wildcard.
  file_.Exec("INSERT INTO BtTask(TaskId, DisplayName) VALUES(30, 'film 50%'), (31, 'film 50 percent'), "
             "(32, 'film 50% cut')");
  ComPtr<ICategoryViewSubsetFilter> bt = Search(view_.Get(), u"50%", 1);
  // The gap from 0 to 2 shows that the index is the position in the view, not the position among
  // the matches.
  EXPECT_EQ(Matches(bt.Get()), (std::vector<std::pair<uint64_t, ULONG>>{{30, 0}, {32, 2}}));
  ComPtr<ICategoryViewSubsetFilter> named = Search(view_.Get(), u"50%");
  EXPECT_EQ(Matches(named.Get()), (std::vector<std::pair<uint64_t, ULONG>>{{33, kNone}}))
      << "a stored task the cache does not hold has no view index";
  IEnumTask* tasks = nullptr;
  ASSERT_EQ(bt->EnumTask(0, &tasks), S_OK);
  EXPECT_EQ(static_cast<QzTessary::CEnumTask*>(tasks)->GetItemCount(), 2u);
  // EnumTask hands out a reference that the caller must release; the pointer is then cleared so
  // the second call starts from an empty one.
  tasks->Release();
  tasks = nullptr;
  ASSERT_EQ(named->EnumTask(0, &tasks), S_OK);
  EXPECT_EQ(static_cast<QzTessary::CEnumTask*>(tasks)->GetItemCount(), 0u) << "an item without a task is skipped";
  tasks->Release();
}

TEST_F(SubsetFilterTest, ArgumentsAreChecked) {
  AddNamed(40, a_, "x");
  ComPtr<ICategoryViewSubsetFilter> subset;
  ASSERT_EQ(view_->CreateSubsetFilter(7, u"x", subset.Out()), S_OK) << "the kind is checked when the search starts";
  SearchDone done;
  EXPECT_EQ(subset->FilterAsync(&done, 9), E_INVALIDARG);
  // Gives a wrongly queued callback the chance to arrive; without pumping, the empty result list
  // below would prove nothing.
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(done.results.empty()) << "a refused search calls nobody";
  ULONG index = 0;
  // No search has run, so the count is 0 and index 0 is already out of range.
  EXPECT_EQ(subset->GetTaskViewIndex(0, &index), E_INVALIDARG) << "an index equal to the count";
  EXPECT_EQ(subset->GetTaskCount(nullptr), E_POINTER);
  // Holds a live pointer on purpose: GetView must refuse it rather than overwrite it. Once
  // cleared, the same call succeeds and adds a reference, which is released at the end.
  ICategoryView* view = view_.Get();
  EXPECT_EQ(subset->GetView(&view), E_POINTER) << "an out pointer that holds a value";
  view = nullptr;
  ASSERT_EQ(subset->GetView(&view), S_OK);
  EXPECT_EQ(view, view_.Get());
  view->Release();
}

// Guards against a merge that loses or doubles items, and against dropping
// a different task because both lie outside the view.
TEST_F(SubsetFilterTest, AUnionKeepsOneItemPerViewIndexInViewOrder) {
  // Task 50+i stands at view index i, so "xy" is task 54 at index 4 and matches both searches. The
  // names "n" match neither and leave gaps between the indexes.
  const char* names[] = {"n", "x", "y", "n", "xy", "n", "n", "y"};
  for (uint64_t i = 0; i < 8; ++i) AddNamed(50 + i, a_, names[i]);
  // Two rows without task objects, one for each search. Both get the index kNone, so a merge that
  // compared indexes alone would take 61 for a duplicate of 60.
  file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId, Type, Status, RemovingToRecycleTime, UserRead, Playable, "
             "TagValue, Name) VALUES(60," + std::to_string(a_->Id()) + ",1,0,0,0,0,0,'x out'), (61," +
             std::to_string(a_->Id()) + ",1,0,0,0,0,0,'y out')");
  ComPtr<ICategoryViewSubsetFilter> xs = Search(view_.Get(), u"x");
  ComPtr<ICategoryViewSubsetFilter> ys = Search(view_.Get(), u"y");
  // The first subset holds 51, 54 and 60, the second 52, 54, 57 and 61. Task 54 is in both, so 3 +
  // 4 - 1 = 6 items remain, with the later ones slotted in by view index.
  ASSERT_EQ(xs->UnionSubset(ys.Get()), S_OK);
  EXPECT_EQ(Matches(xs.Get()),
            (std::vector<std::pair<uint64_t, ULONG>>{{51, 1}, {52, 2}, {54, 4}, {57, 7}, {60, kNone}, {61, kNone}}));
  EXPECT_EQ(MatchIds(ys.Get()), (std::vector<uint64_t>{52, 54, 57, 61})) << "the other subset is unchanged";
  ASSERT_EQ(xs->UnionSubset(ys.Get()), S_OK);
  EXPECT_EQ(MatchIds(xs.Get()).size(), 6u) << "a second merge adds nothing";

  ComPtr<ICategoryViewSubsetFilter> empty = Search(view_.Get(), u"none of these");
  // Merging an empty subset succeeds but changes nothing, which S_FALSE reports.
  EXPECT_EQ(xs->UnionSubset(empty.Get()), S_FALSE);
  ComPtr<ICategoryView> all;
  ASSERT_EQ(categories_->GetAggregateCategoryView(0, kNone, all.Out()), S_OK);
  EXPECT_EQ(xs->UnionSubset(Search(all.Get(), u"x").Get()), E_INVALIDARG) << "a subset of another view";
}

// Under AddressSanitizer a search that kept its subset or view by a plain
// pointer would touch freed memory at delivery.
TEST_F(SubsetFilterTest, ASubsetAndItsViewReleasedDuringTheSearchStillTakeTheResult) {
  AddNamed(70, a_, "kept");
  // Declared outside the block so that it outlives both subsets and can still take the callback
  // after they are released.
  SearchDone done;
  {
    ComPtr<ICategoryViewSubsetFilter> subset;
    ASSERT_EQ(view_->CreateSubsetFilter(0, u"kept", subset.Out()), S_OK);
    // Nothing pumps the loop inside this block, so both results are still to be delivered when the
    // references go at its end.
    ASSERT_EQ(subset->FilterAsync(&done, 9), S_OK);
    ComPtr<ICategoryViewSubsetFilter> unwatched;
    ASSERT_EQ(view_->CreateSubsetFilter(0, u"kept", unwatched.Out()), S_OK);
    // A null callback is accepted. This subset must still survive until its result comes, though
    // nobody is told.
    ASSERT_EQ(unwatched->FilterAsync(nullptr, 0), S_OK);
  }
  // The client's reference goes first and the category's view second, both before any pumping, so
  // delivery happens after each of them has let go.
  view_.Reset();
  ASSERT_EQ(a_->DestroyView(0, kNone), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !done.results.empty(); }));
  // The wait above ends with the watched search. The other one has no callback to wait for, so the
  // loop is drained to let its delivery run too.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(done.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(done.counts, std::vector<ULONG>{1});
}

}  // namespace
}  // namespace tessary::test
