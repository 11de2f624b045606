// A view's order and events as tasks enter, change, leave and are moved, its
// selection, and the coalescing of re-sorts and OrderData writes on the
// installed clock.

#include <gtest/gtest.h>

#include "category/view/CategoryViewType.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tessary/ResultCodes.h"
#include "tests/category/view/ViewTestSite.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryView;
using QzTessary::CTaskBasic;
using Ids = std::vector<ULONGLONG>;
using Words = std::vector<std::string>;

// The change bit sent with a notice wherever a case is not about some other field.
constexpr uint32_t kStatus = CTaskBasic::kChangeStatus;

// Orders by status, lowest first; reads the status only.
class ByStatus final : public QzTessary::CCategoryViewTaskOrder {
 public:
  std::vector<uint32_t> Keys() const override { return {10}; }
  // Tasks of equal status compare as not less in either direction, so a sort must leave them as
  // they stand. The re-sort test relies on this: three stopped tasks are expected to stay 1, 2, 3.
  bool Less(const CTaskBasic& left, const CTaskBasic& right) const override {
    return left.GetStatusValue() < right.GetStatusValue();
  }
  // Must cover every field that Less compares. If Less came to read another field, its change bit
  // would have to be added here too, or this would deny that such a change matters to the order.
  bool ReadsFields(uint32_t changeMask) const override { return (changeMask & kStatus) != 0; }
};

class CCategoryViewTest : public ::testing::Test {
 protected:
  CCategoryView* View(uint32_t type, uint32_t tag = CCategoryView::kNoTag) {
    // This reference ends on return, so the raw pointer handed out is good only while owner_ keeps
    // the view. Do not use it after owner_.Clear().
    platform::ComPtr<CCategoryView> view;
    EXPECT_EQ(owner_.CreateView(type, tag, u"", u"", view), S_OK);
    return view.Get();  // the container holds it
  }
  // Tasks 1..n with `status`, each announced to the views.
  void AddTasks(size_t count, uint32_t status) {
    // Ids continue from the records tasks_ already holds, so they are 1..n only when the test has
    // added none before.
    for (size_t i = 0; i < count; ++i) owner_.NotifyTaskChanged(tasks_.Add(status), kStatus);
  }
  // Writes the field before sending the notice, so that the views judge the task by its new
  // status. The id is 1-based, as in ViewTasks.
  void SetStatus(size_t id, uint32_t status) {
    tasks_[id]->SetStatusField(status);
    owner_.NotifyTaskChanged(tasks_[id], kStatus);
  }
  // Taking the vector by value lets a case pass a braced list. An empty list reaches the view as a
  // count of 0.
  HRESULT Move(CCategoryView* view, std::vector<ULONG> indexes, ULONG target) {
    return view->MoveTask(indexes.data(), static_cast<ULONG>(indexes.size()), target);
  }
  // Drains the whole log, so each call counts the sorts since the last Take or SortEvents and
  // discards all other words. Only "Sorted 1" counts; a sort event with another reason would not.
  size_t SortEvents() {
    size_t sorts = 0;
    for (const std::string& word : site_.log.Take()) sorts += word == "Sorted 1";
    return sorts;
  }

  // Declaration order matters here: installed_ refers to clock_ and owner_ to site_. Members are
  // destroyed in reverse, so the owner goes while its site and the clock still exist.
  platform::ManualClock clock_{1000};
  platform::ScopedClock installed_{clock_};
  ViewTestSite site_;
  QzTessary::CCategoryViewOwner owner_{&site_, nullptr};
  ViewTasks tasks_;
};

TEST_F(CCategoryViewTest, TasksMoveBetweenViewsAsTheyChange) {
  CCategoryView* normal = View(QzTessary::CVT_Normal);
  CCategoryView* unfinished = View(QzTessary::CVT_Unfinished);
  CCategoryView* finished = View(QzTessary::CVT_Finished);
  CCategoryView* recycle = View(QzTessary::CVT_RecycleBin);
  // The four notices arrive in id order. Task 3 enters the finished view first and task 4 is then
  // put before it, which gives 4, 3 there but plain 1, 2, 3, 4 in the normal view.
  owner_.NotifyTaskChanged(tasks_.Add(QzTessary::TS_Started), kStatus);
  owner_.NotifyTaskChanged(tasks_.Add(QzTessary::TS_Stopped), kStatus);
  owner_.NotifyTaskChanged(tasks_.Add(QzTessary::TS_Succeeded), kStatus);
  owner_.NotifyTaskChanged(tasks_.Add(QzTessary::TS_Seeding), kStatus);
  EXPECT_EQ(IdsOf(*normal), (Ids{1, 2, 3, 4})) << "appended";
  EXPECT_EQ(IdsOf(*unfinished), (Ids{1, 2}));
  EXPECT_EQ(IdsOf(*finished), (Ids{4, 3})) << "the newest finished task first";

  // Task 1 is now the latest to finish, so it goes in front of 4 and 3. It matched the normal view
  // before and after the change, and therefore keeps its first place there.
  SetStatus(1, QzTessary::TS_Succeeded);
  EXPECT_EQ(IdsOf(*unfinished), (Ids{2}));
  EXPECT_EQ(IdsOf(*finished), (Ids{1, 4, 3}));
  EXPECT_EQ(IdsOf(*normal), (Ids{1, 2, 3, 4})) << "a change inside the filter keeps the place";

  tasks_[2]->SetBackgroundFlag(TRUE);
  owner_.NotifyTaskChanged(tasks_[2], 0x10);
  EXPECT_EQ(IdsOf(*normal), (Ids{1, 3, 4})) << "a background task leaves the views";
  EXPECT_EQ(IdsOf(*unfinished), Ids{});

  // The flag moves task 3 out of both views that held it and into the recycle view, although its
  // status is still succeeded.
  tasks_[3]->SetInRecycleFlag(TRUE);
  owner_.NotifyTaskChanged(tasks_[3], CTaskBasic::kChangeRecycleState);
  EXPECT_EQ(IdsOf(*normal), (Ids{1, 4}));
  EXPECT_EQ(IdsOf(*finished), (Ids{1, 4}));
  EXPECT_EQ(IdsOf(*recycle), (Ids{3}));

  // Nothing on task 4 itself has changed, so this checks that the owner takes a task out of each
  // view holding it without a filter deciding so.
  owner_.RemoveTask(tasks_[4]);
  EXPECT_EQ(IdsOf(*normal), (Ids{1}));
  EXPECT_EQ(IdsOf(*finished), (Ids{1}));
}

TEST_F(CCategoryViewTest, EnteringAndLeavingFireTheirEventsInOrder) {
  CCategoryView* view = View(QzTessary::CVT_Normal);
  // Drops whatever creating the view logged, so that the next comparison starts with the insert.
  site_.log.Take();
  owner_.NotifyTaskChanged(tasks_.Add(QzTessary::TS_Stopped, false), CCategoryView::kChangePlacedAtStartUp);
  EXPECT_EQ(site_.log.Take(), (Words{"Inserted 1"})) << "placed at start-up: no unread notice";
  owner_.NotifyTaskChanged(tasks_.Add(QzTessary::TS_Stopped, false), kStatus);
  EXPECT_EQ(site_.log.Take(), (Words{"Inserted 2", "Unread"}));
  // Both tasks were added unread. Task 1 must be counted as well, even though its start-up
  // placement sent no unread notice.
  ULONG unread = 0;
  EXPECT_EQ(view->GetUserUnreadTaskCount(&unread), S_OK);
  EXPECT_EQ(unread, 2u);

  // Indexes are zero-based, so this selects task 2. Its removal must then change the selection as
  // well as the unread count.
  const ULONG second = 1;
  EXPECT_EQ(view->SelectTask(QzTessary::CTaskList::kSelect, &second, 1), S_OK);
  site_.log.Take();
  // The return value is the index the task had held. The events must come in a fixed order:
  // Removing first, then the selection and unread notices, and Removed last.
  EXPECT_EQ(view->RemoveTask(tasks_[2]), 1u);
  EXPECT_EQ(site_.log.Take(), (Words{"Removing 2", "Selected", "Unread", "Removed 2"}));
  // Starts at 9 so that the expected 0 can only come from the call.
  ULONG selected = 9;
  EXPECT_EQ(view->GetSelectedTaskCount(&selected), S_OK);
  EXPECT_EQ(selected, 0u);
  EXPECT_EQ(view->RemoveTask(tasks_[2]), CCategoryView::kNoIndex);
  EXPECT_EQ(site_.log.Take(), Words{}) << "a task not in the view fires nothing";
}

TEST_F(CCategoryViewTest, ManualMovesPlaceTheTasksTogetherAtTheTarget) {
  struct Case {
    const char* label;
    std::vector<ULONG> indexes;
    ULONG target;
    HRESULT result;
    Ids order;
  };
  // Each case starts from 1, 2, 3, 4, 5 and names tasks by zero-based index. In the second,
  // indexes 1 and 3 are tasks 2 and 4; placed together at 0 they give 2, 4, 1, 3, 5. In the last,
  // index 1 is valid but 5 is not, and the whole move is refused.
  const Case cases[] = {
      {"one task to the front", {3}, 0, S_OK, {4, 1, 2, 3, 5}},
      {"two tasks keep the given order", {1, 3}, 0, S_OK, {2, 4, 1, 3, 5}},
      {"a target past the end means the end", {0}, 99, S_OK, {2, 3, 4, 5, 1}},
      {"a task onto its own place", {2}, 2, S_FALSE, {1, 2, 3, 4, 5}},
      {"an index past the end", {1, 5}, 0, E_INVALIDARG, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new owner per case gives each one an untouched view, while the site, its log and the task
    // records are shared by all cases.
    QzTessary::CCategoryViewOwner owner(&site_, nullptr);
    platform::ComPtr<CCategoryView> view;
    ASSERT_EQ(owner.CreateView(QzTessary::CVT_Normal, CCategoryView::kNoTag, u"", u"", view), S_OK);
    for (size_t id = 1; id <= 5; ++id) {
      // The records are made in the first case and reused later. Adding again would number them 6
      // to 10 and break the expected orders.
      if (id > tasks_.Count()) tasks_.Add(QzTessary::TS_Stopped);
      owner.NotifyTaskChanged(tasks_[id], kStatus);
    }
    // The five inserts are in the log by now; without this drain the refused move could not be
    // shown to fire nothing.
    site_.log.Take();
    EXPECT_EQ(Move(view.Get(), c.indexes, c.target), c.result);
    EXPECT_EQ(IdsOf(*view), c.order);
    if (c.result == E_INVALIDARG) {
      EXPECT_EQ(site_.log.Take(), Words{}) << "a refused move fires nothing";
    }
    if (c.result == S_OK) {
      EXPECT_EQ(site_.orders[view->Id()].back(), c.order) << "the order is stored";
    }
    owner.Clear();
  }
  // An empty index list is refused as invalid, not answered with S_FALSE like a move that changes
  // nothing.
  EXPECT_EQ(Move(View(QzTessary::CVT_Normal), {}, 0), E_INVALIDARG);
}

TEST_F(CCategoryViewTest, BurstOfMovesWritesOrderDataOncePerInterval) {
  CCategoryView* view = View(QzTessary::CVT_Normal);
  AddTasks(4, QzTessary::TS_Stopped);
  // Copied now because the id is still needed after Clear, when the view pointer may no longer be
  // used.
  const uint32_t id = view->Id();
  ASSERT_NE(id, CCategoryView::kNoId);
  ASSERT_EQ(Move(view, {3}, 0), S_OK);
  EXPECT_EQ(site_.orders[id].size(), 1u) << "the first move writes at once";
  // Each move brings the last task to the front, so the order runs 4123, 3412, 2341, 1234. The
  // three steps add up to 300 ms, which has to stay below kOrderCoalesceMs for the writes to be
  // held back.
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(100);
    ASSERT_EQ(Move(view, {3}, 0), S_OK);
    owner_.UpdateViewOrders();
  }
  EXPECT_EQ(site_.orders[id].size(), 1u) << "moves inside the interval wait";
  clock_.Advance(CCategoryView::kOrderCoalesceMs);
  owner_.UpdateViewOrders();
  ASSERT_EQ(site_.orders[id].size(), 2u);
  EXPECT_EQ(site_.orders[id].back(), IdsOf(*view)) << "the pending write carries the last order";
  owner_.UpdateViewOrders();
  EXPECT_EQ(site_.orders[id].size(), 2u) << "nothing pending, nothing written";

  // The clock has not moved since the second write, so this move falls inside a new interval and
  // stays pending until Clear.
  ASSERT_EQ(Move(view, {0}, 3), S_OK);
  EXPECT_EQ(site_.orders[id].size(), 2u);
  // Taken before Clear, since the view cannot be asked for its order afterwards.
  Ids last = IdsOf(*view);
  owner_.Clear();
  ASSERT_EQ(site_.orders[id].size(), 3u) << "a pending order is written before the views go";
  EXPECT_EQ(site_.orders[id].back(), last);
}

TEST_F(CCategoryViewTest, ActiveSortedViewReSortsAtMostOncePerInterval) {
  CCategoryView* view = View(QzTessary::CVT_Normal);
  AddTasks(3, QzTessary::TS_Stopped);
  view->SetTaskOrder(std::make_unique<ByStatus>());
  // The order is set but the view is not active yet, so this update must not sort.
  owner_.UpdateViewOrders();
  EXPECT_EQ(SortEvents(), 0u) << "an inactive view keeps its order";
  EXPECT_EQ(view->SetActive(TRUE), S_OK);
  EXPECT_EQ(IdsOf(*view), (Ids{1, 2, 3}));
  EXPECT_EQ(SortEvents(), 0u) << "an order that is already right is not applied";
  // Leaves a full interval behind the activation, so that the next change can be sorted at once.
  clock_.Advance(CCategoryView::kOrderCoalesceMs);

  // Stand-by ranks below stopped, so task 3 moves to the front while 1 and 2 keep their relative
  // order.
  SetStatus(3, QzTessary::TS_StandBy);
  owner_.UpdateViewOrders();
  EXPECT_EQ(IdsOf(*view), (Ids{3, 1, 2}));
  EXPECT_EQ(SortEvents(), 1u);
  // Three changes 50 ms apart make 150 ms, still inside the interval begun by the last sort. Only
  // the final status, failed, may decide the later sort; it ranks above stopped and sends task 3
  // to the end.
  for (uint32_t status : {QzTessary::TS_Succeeded, QzTessary::TS_Started, QzTessary::TS_Failed}) {
    clock_.Advance(50);
    SetStatus(3, status);
    owner_.UpdateViewOrders();
    // Reading an entry while a sort is waiting must still work, and the zero sort count below
    // shows that it does not trigger the sort.
    EXPECT_NE(view->GetTaskEntry(0), nullptr);
  }
  EXPECT_EQ(SortEvents(), 0u) << "changes inside the interval wait";
  EXPECT_EQ(IdsOf(*view), (Ids{3, 1, 2}));
  clock_.Advance(CCategoryView::kOrderCoalesceMs);
  owner_.UpdateViewOrders();
  EXPECT_EQ(SortEvents(), 1u);
  EXPECT_EQ(IdsOf(*view), (Ids{1, 2, 3})) << "one sort by the latest status";

  ASSERT_EQ(Move(view, {2}, 0), S_OK);
  ULONG* keys = nullptr;
  // Preset to 9 to show that the call writes 0 even when it answers S_FALSE.
  ULONG count = 9;
  EXPECT_EQ(view->GetTaskSortProperty(&keys, &count), S_FALSE) << "a manual move ends the sorted order";
  EXPECT_EQ(count, 0u);
}

TEST_F(CCategoryViewTest, SelectionFollowsTheModesAndRemembersItsOrder) {
  CCategoryView* view = View(QzTessary::CVT_Normal);
  AddTasks(4, QzTessary::TS_Stopped);
  site_.log.Take();
  // Deliberately not ascending: the selection must come back as 2, 0, in the order given and not
  // in index order.
  const ULONG pair[] = {2, 0};
  EXPECT_EQ(view->SelectTask(QzTessary::CTaskList::kSelectOnly, pair, 2), S_OK);
  EXPECT_EQ(view->SelectTask(QzTessary::CTaskList::kSelect, pair, 2), S_FALSE) << "nothing changed";
  // One word for two calls, since the second found both entries already selected and must stay
  // silent.
  EXPECT_EQ(site_.log.Take(), (Words{"Selected"}));
  ULONG* indexes = nullptr;
  ULONG count = 0;
  ASSERT_EQ(view->GetTaskSelected(&indexes, &count), S_OK);
  EXPECT_EQ(std::vector<ULONG>(indexes, indexes + count), (std::vector<ULONG>{2, 0}));
  // The array belongs to the caller once returned and has to go back through the view's own free
  // call.
  EXPECT_EQ(view->FreeTaskSelected(indexes), S_OK);
  EXPECT_EQ(view->IsTaskSelected(2), S_OK);
  EXPECT_EQ(view->IsTaskSelected(1), S_FALSE);
  // With four tasks the last index is 3, so 4 is the first one out of range. That is a different
  // answer from S_FALSE, which means present but not selected.
  EXPECT_EQ(view->IsTaskSelected(4), GEN_E_NOT_FOUND);
  EXPECT_EQ(view->SelectTask(5, pair, 2), E_INVALIDARG);
  // A null array is refused with a real count, but accepted with kAllEntries, where no indexes are
  // read.
  EXPECT_EQ(view->SelectTask(QzTessary::CTaskList::kUnselect, nullptr, 2), E_INVALIDARG);
  // Toggling all four entries drops 2 and 0 and picks up 1 and 3, which are then listed in index
  // order.
  EXPECT_EQ(view->SelectTask(QzTessary::CTaskList::kToggle, nullptr, QzTessary::CTaskList::kAllEntries), S_OK);
  indexes = nullptr;
  ASSERT_EQ(view->GetTaskSelected(&indexes, &count), S_OK);
  EXPECT_EQ(std::vector<ULONG>(indexes, indexes + count), (std::vector<ULONG>{1, 3}));
  view->FreeTaskSelected(indexes);
  EXPECT_EQ(view->SelectTask(QzTessary::CTaskList::kUnselect, nullptr, QzTessary::CTaskList::kAllEntries), S_OK);
  indexes = nullptr;
  EXPECT_EQ(view->GetTaskSelected(&indexes, &count), S_FALSE);
  EXPECT_EQ(indexes, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(CCategoryViewTest, AnswersForTasksCountsTagsAndTexts) {
  CCategoryView* view = View(QzTessary::CVT_Normal);
  // The three records differ so that each count has its own answer: the first two are active (2),
  // only the first takes a schedule slot (1), and only the first is unread (1).
  CTaskBasic* running = tasks_.Add(QzTessary::TS_Started, false);
  CTaskBasic* free = tasks_.Add(QzTessary::TS_StartPending);
  CTaskBasic* stopped = tasks_.Add(QzTessary::TS_Stopped);
  free->SetFreeFromSchedule(TRUE);
  for (CTaskBasic* task : {running, free, stopped}) owner_.NotifyTaskChanged(task, kStatus);
  ULONG count = 0;
  EXPECT_EQ(view->GetActiveTaskCount(&count), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(view->GetScheduledTaskCount(), 1u) << "a task free from scheduling holds no slot";
  EXPECT_EQ(view->GetUserUnreadTaskCount(&count), S_OK);
  EXPECT_EQ(count, 1u);

  ULONG index = 0;
  EXPECT_EQ(view->GetTaskIndex(stopped, &index), S_OK);
  EXPECT_EQ(index, 2u);
  // Not announced to the owner yet, so no view holds it. The lookup answers S_FALSE and overwrites
  // the earlier index 2 with kNoIndex.
  CTaskBasic* outside = tasks_.Add(QzTessary::TS_Stopped);
  EXPECT_EQ(view->GetTaskIndex(outside, &index), S_FALSE);
  EXPECT_EQ(index, CCategoryView::kNoIndex);
  ITaskBasic* task = nullptr;
  EXPECT_EQ(view->GetTask(3, &task), GEN_E_NOT_FOUND);
  ICategory* category = nullptr;
  EXPECT_EQ(view->GetCategory(&category), E_FAIL) << "a manager's view has no category";

  EXPECT_EQ(view->SetTagValue(4), E_NOTIMPL);
  ULONG tag = 0;
  EXPECT_EQ(view->GetTagValue(&tag), S_OK);
  EXPECT_EQ(tag, CCategoryView::kNoTag);
  CCategoryView* tagged = View(QzTessary::CVT_Normal, 4);
  outside->SetTagValueField(4);
  // Tasks 1 to 3 were announced before the tagged view existed and carry no tag here, so task 4 is
  // the only one expected in it.
  owner_.NotifyTaskChanged(outside, CTaskBasic::kChangeTagValue);
  EXPECT_EQ(IdsOf(*tagged), (Ids{4})) << "a tagged view holds only the tasks with its bit";

  ULONG* keys = nullptr;
  ASSERT_EQ(view->GetDefaultTaskSortProperty(&keys, &count), S_OK);
  EXPECT_EQ(std::vector<ULONG>(keys, keys + count), std::vector<ULONG>{0x11});
  view->FreeSortProperty(keys);

  BSTR name = SysAllocString(u"Downloads");
  EXPECT_EQ(view->SetName(name), S_OK);
  // The repeated name and the null description below both succeed without a store call, which
  // leaves a single entry in texts.
  EXPECT_EQ(view->SetName(name), S_OK);
  SysFreeString(name);
  EXPECT_EQ(view->SetDescription(nullptr), S_OK) << "null is the empty text it already has";
  ASSERT_EQ(site_.texts.size(), 1u) << "only a changed text is stored";
  EXPECT_EQ(site_.texts[0].text, u"Downloads");
  BSTR read = nullptr;
  EXPECT_EQ(view->GetName(&read), S_OK);
  EXPECT_EQ(std::u16string(read), u"Downloads");
  SysFreeString(read);
}

TEST_F(CCategoryViewTest, SetActiveFiresOnlyOnAChange) {
  CCategoryView* view = View(QzTessary::CVT_Normal);
  site_.log.Take();
  EXPECT_EQ(view->SetActive(TRUE), S_OK);
  // The second call still answers S_OK, so the single logged word is what shows that it changed
  // nothing.
  EXPECT_EQ(view->SetActive(TRUE), S_OK);
  EXPECT_EQ(view->IsActive(), S_OK);
  EXPECT_EQ(site_.log.Take(), (Words{"Active"}));
}

}  // namespace
}  // namespace tessary::test
