// A group's sub-task list and download choice: where inserted tasks go,
// which insertions are refused, what the choice does to the queue, the
// events and the stored rows, and that a destroyed sub-task leaves the
// group.

#include "foundation/event/TaskEvents.h"
#include "taskmgr/ITaskMgrBatchDestroyTaskCallback.h"
#include "tests/tasktypes/group/GroupTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Checks a group's sub-task list, its download queue and its pending lists after each call, with
// sinks that just record what they are told. GroupEvents is attached to the task manager rather
// than to one group, from SetUp until TearDown; the other two sinks are handed to single destroy
// and load calls. Two kinds of number run through the tests: a position in the sub-task list,
// which shifts as tasks are inserted in front, and a task id, which stays. The choice is made by
// position, while the queue is compared by id because it has an order of its own.
class GroupEvents final : public UncountedSink<IGroupTaskEvent> {
 public:
  HRESULT OnTaskInserted(IGroupTask*, ITaskBasic**, ULONG count) override {
    inserted += count;
    return S_OK;
  }
  HRESULT OnTaskRemoving(IGroupTask*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskRemoved(IGroupTask*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskMoving(IGroupTask*, ITaskBasic**, ULONG, ULONG) override { return S_OK; }
  HRESULT OnTaskMoved(IGroupTask*, ITaskBasic**, ULONG count, ULONG) override {
    moved += count;
    return S_OK;
  }
  // Copies both position arrays so they can be compared after the call has returned. Each
  // announcement adds one entry, so the size of `changes` is the number of announcements.
  HRESULT OnDownloadSubTaskChanged(IGroupTask*, const ULONG* added, ULONG addedCount, const ULONG* removed,
                                   ULONG removedCount) override {
    changes.push_back({std::vector<ULONG>(added, added + addedCount), std::vector<ULONG>(removed, removed + removedCount)});
    return S_OK;
  }
  ULONG inserted = 0;
  ULONG moved = 0;
  std::vector<std::pair<std::vector<ULONG>, std::vector<ULONG>>> changes;
};

// Complete sets `done`, which is what a test waits for; `codes` then holds one result for each
// destroyed item.
class DestroyCallback final : public UncountedSink<ITaskMgrBatchDestroyTaskCallback> {
 public:
  HRESULT ItemDestroyed(ITaskMgr*, ITaskBasic*, HRESULT code, ULONG) override {
    codes.push_back(code);
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  std::vector<HRESULT> codes;
  bool done = false;
};

// Completions are kept as a list rather than a flag, so a second Complete for one load would show
// up in the comparison.
class SubTaskLoadCallback final : public UncountedSink<IGroupTaskLoadSubTaskCallback> {
 public:
  HRESULT ItemLoaded(IGroupTask*, ULONG, ITask*) override {
    ++loaded;
    return S_OK;
  }
  HRESULT Complete(IGroupTask*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  int loaded = 0;
  std::vector<HRESULT> results;
};

class GroupTaskSubTasksTest : public GroupTaskFixture {
 protected:
  void SetUp() override {
    GroupTaskFixture::SetUp();
    ASSERT_EQ(taskMgr_.AttachListener(&events_), S_OK);
  }
  void TearDown() override {
    // The listener is detached first, so nothing the fixture's teardown does is reported to it.
    taskMgr_.DetachListener(&events_);
    GroupTaskFixture::TearDown();
  }
  GroupEvents events_;
  // Outlives the commands, which the teardown releases.
  DestroyCallback destroyed_;
};

TEST_F(GroupTaskSubTasksTest, InsertedTasksTakeTheirPlaceAndBelongToTheGroup) {
  CGroupTask* group = NewGroup();
  CP2spTask* a = NewSubTask(u"a");
  CP2spTask* b = NewSubTask(u"b");
  CP2spTask* c = NewSubTask(u"c");
  CP2spTask* d = NewSubTask(u"d");
  EXPECT_EQ(Insert(group, {a, b}, CGroupTask::kAppend), S_OK);
  EXPECT_EQ(Insert(group, {c, d}, 0), S_OK);  // in front, in array order
  CP2spTask* e = NewSubTask(u"e");
  // The list grows from a, b to c, d, a, b; position 2 then puts e before a, giving c, d, e, a, b.
  EXPECT_EQ(Insert(group, {e}, 2), S_OK);
  EXPECT_EQ(SubTaskIdsOf(group), (std::vector<uint64_t>{IdOf(c), IdOf(d), IdOf(e), IdOf(a), IdOf(b)}));
  // The event carries the number of tasks in each call: 2 + 2 + 1.
  EXPECT_EQ(events_.inserted, 5u);

  ITaskBasic* owner = nullptr;
  ASSERT_EQ(BasicOf(a)->GetGroupTask(&owner), S_OK);
  EXPECT_EQ(owner, static_cast<ITaskBasic*>(group->CTask::GetBasic()));
  // GetGroupTask hands out a counted reference, which the caller has to give back.
  owner->Release();
  ULONG position = 0;
  EXPECT_EQ(group->GetSubTaskIndex(BasicOf(a), &position), S_OK);
  EXPECT_EQ(position, 3u);
  // Inserted, not chosen.
  ULONG* chosen = nullptr;
  // Starts at a wrong value, so the zero checked below must have been written by the call.
  ULONG count = 9;
  ASSERT_EQ(group->GetDownloadSubTask(&chosen, &count), S_OK);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(count, 0u);
  ITaskBasic* atEnd = nullptr;
  // Five sub-tasks take positions 0 to 4, so 5 is the first one not found.
  EXPECT_EQ(group->GetSubTask(5, &atEnd), GEN_E_NOT_FOUND);
}

// Guards the refusals that keep the group's lists sound: nothing that is
// refused changes the list or the candidate's owner.
TEST_F(GroupTaskSubTasksTest, InsertionRefusesWhatWouldBreakTheLists) {
  CGroupTask* group = NewGroup();
  CGroupTask* other = NewGroup(u"other");
  CP2spTask* member = NewSubTask(u"member");
  CP2spTask* ofOther = NewSubTask(u"of-other");
  CP2spTask* free = NewSubTask(u"free");
  ASSERT_EQ(Insert(group, {member}, CGroupTask::kAppend), S_OK);
  ASSERT_EQ(Insert(other, {ofOther}, CGroupTask::kAppend), S_OK);
  platform::ComPtr<CTaskBasic> stranger;  // a record no cache holds
  ASSERT_EQ(CTaskBasic::Create(stranger), S_OK);
  // The stranger carries the id of a task that could be inserted. Its refusal must therefore rest
  // on the record itself and not on an unknown id.
  stranger->SetTaskId(IdOf(free));

  struct Row {
    const char* label;
    std::vector<ITaskBasic*> tasks;
    ULONG position;
    HRESULT result;
  };
  // The group has one member, so position 1 equals the count and is already refused; the end is
  // reached through kAppend. A call is all or nothing: one bad entry keeps the good one beside it
  // out. Null entries alone are no error and insert nothing.
  const Row rows[] = {
      {"no tasks", {}, CGroupTask::kAppend, E_INVALIDARG},
      {"a position past the end", {BasicOf(free)}, 1, E_INVALIDARG},
      {"the group itself", {BasicOf(group)}, CGroupTask::kAppend, E_INVALIDARG},
      {"another group", {BasicOf(other)}, CGroupTask::kAppend, E_INVALIDARG},
      {"a task already in this group", {BasicOf(member)}, CGroupTask::kAppend, E_INVALIDARG},
      {"a task of another group", {BasicOf(ofOther)}, CGroupTask::kAppend, E_INVALIDARG},
      {"the same task twice", {BasicOf(free), BasicOf(free)}, CGroupTask::kAppend, E_INVALIDARG},
      {"a record of no cache", {stranger.Get()}, CGroupTask::kAppend, E_INVALIDARG},
      {"a good task with a bad one", {BasicOf(free), BasicOf(other)}, CGroupTask::kAppend, E_INVALIDARG},
      {"only null entries", {nullptr, nullptr}, CGroupTask::kAppend, S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The rows are const, but InsertTask wants a modifiable array of pointers, hence the copy.
    std::vector<ITaskBasic*> tasks = row.tasks;
    EXPECT_EQ(group->InsertTask(tasks.empty() ? nullptr : tasks.data(), static_cast<ULONG>(tasks.size()),
                                row.position),
              row.result);
    // Checked after each row, which also means that every row starts from the same state.
    EXPECT_EQ(SubTaskIdsOf(group), std::vector<uint64_t>{IdOf(member)});
    EXPECT_FALSE(BasicOf(free)->IsSubTask());
    EXPECT_EQ(BasicOf(ofOther)->GetOwnerGroupTask(), BasicOf(other));
    EXPECT_EQ(SubTaskIdsOf(other), std::vector<uint64_t>{IdOf(ofOther)});
  }
}

TEST_F(GroupTaskSubTasksTest, TheChoiceOrdersTheQueueAndIsAnnouncedOnce) {
  CGroupTask* group = NewGroup();
  CP2spTask* t[4] = {NewSubTask(u"0"), NewSubTask(u"1"), NewSubTask(u"2"), NewSubTask(u"3")};
  ASSERT_EQ(Insert(group, {t[0], t[1], t[2], t[3]}, CGroupTask::kAppend), S_OK);
  // Reads the queue anew at each call and turns it into ids, so one lambda serves before and after
  // a change.
  auto queue = [&] {
    std::vector<uint64_t> ids;
    for (CTaskBasic* member : group->GetDownloadSubTasks()) ids.push_back(member->GetTaskId());
    return ids;
  };
  // Without DownloadInOrder the queue is in choice order.
  EXPECT_EQ(group->SetDownloadTask(2, TRUE), S_OK);
  EXPECT_EQ(group->SetDownloadTask(0, TRUE), S_OK);
  EXPECT_EQ(group->SetDownloadTask(0, TRUE), S_FALSE);
  EXPECT_EQ(queue(), (std::vector<uint64_t>{IdOf(t[2]), IdOf(t[0])}));
  // Three calls but two announcements: choosing position 0 again returned S_FALSE and announced
  // nothing.
  EXPECT_EQ(events_.changes.size(), 2u);
  // DownloadInOrder sorts it, and keeps new choices in place.
  EXPECT_EQ(group->DownloadInOrder(TRUE), S_OK);
  EXPECT_EQ(group->DownloadInOrder(TRUE), S_FALSE);
  EXPECT_EQ(group->SetDownloadTask(1, TRUE), S_OK);
  EXPECT_EQ(queue(), (std::vector<uint64_t>{IdOf(t[0]), IdOf(t[1]), IdOf(t[2])}));
  EXPECT_EQ(group->IsDownloadTask(1), S_OK);
  EXPECT_EQ(group->IsDownloadTask(3), S_FALSE);
  // With four sub-tasks, 4 is no position at all, which is told apart from a valid but unchosen
  // one (S_FALSE).
  EXPECT_EQ(group->IsDownloadTask(4), E_INVALIDARG);

  // Reset with the same choice, in another order and with a repeat:
  // nothing changes and nothing is announced.
  events_.changes.clear();
  const ULONG same[] = {2, 1, 0, 2};
  EXPECT_EQ(group->ResetDownloadSubTask(same, 3), S_OK);
  EXPECT_TRUE(events_.changes.empty());
  const ULONG repeated[] = {3, 3, 1};
  // The old choice is 0, 1, 2 and the new one 1, 3. Only the difference is announced, in a single
  // event: 3 added, 0 and 2 removed, and nothing about 1, which stays.
  EXPECT_EQ(group->ResetDownloadSubTask(repeated, 3), S_OK);
  EXPECT_EQ(queue(), (std::vector<uint64_t>{IdOf(t[1]), IdOf(t[3])}));  // each once
  ASSERT_EQ(events_.changes.size(), 1u);
  EXPECT_EQ(events_.changes[0].first, std::vector<ULONG>{3});
  EXPECT_EQ(events_.changes[0].second, (std::vector<ULONG>{0, 2}));
  const ULONG beyond[] = {9};
  EXPECT_EQ(group->ResetDownloadSubTask(beyond, 1), GEN_E_NOT_FOUND);
  // The failed reset left the two chosen sub-tasks alone, so the old choice is not cleared before
  // the new positions are checked.
  EXPECT_EQ(queue().size(), 2u);
}

TEST_F(GroupTaskSubTasksTest, PendingTransitionsWaitInTheirLists) {
  CGroupTask* group = NewGroup();
  CP2spTask* starting = NewSubTask(u"starting");
  CP2spTask* stopping = NewSubTask(u"stopping");
  ASSERT_EQ(Insert(group, {starting, stopping}, CGroupTask::kAppend), S_OK);
  ASSERT_EQ(group->SetDownloadTask(0, TRUE), S_OK);
  // The statuses are set by hand, so both sub-tasks stay in their transitions until the test moves
  // them on.
  BasicOf(starting)->SetStatusField(TS_StartPending);
  BasicOf(stopping)->SetStatusField(TS_StopPending);
  EXPECT_EQ(group->SetDownloadTask(0, FALSE), S_OK);  // its stop waits for the start
  EXPECT_EQ(group->GetPendingStopList(), std::vector<CTaskBasic*>{BasicOf(starting)});
  // The group must count as running before the next choice, since that is what makes a newly
  // chosen sub-task due to start.
  group->CTask::GetBasic()->SetStatusField(TS_Started);
  EXPECT_EQ(group->SetDownloadTask(1, TRUE), S_OK);  // its start waits for the stop
  EXPECT_EQ(group->GetPendingStartList(), std::vector<CTaskBasic*>{BasicOf(stopping)});
  // Once the stop is over the waiting start is queued.
  BasicOf(stopping)->SetStatusField(TS_Stopped);
  group->ScheduleSubTasks(0, CGroupTask::kDefaultSmartMoveTimeout);
  // StartWaiting means queued but not started: the scheduling pass moved the sub-task from the
  // pending list to the waiting ones.
  EXPECT_EQ(BasicOf(stopping)->GetStatusValue(), static_cast<uint32_t>(TS_StartWaiting));
  EXPECT_TRUE(group->GetPendingStartList().empty());
  // Set back so that the teardown does not meet a group that counts as running.
  group->CTask::GetBasic()->SetStatusField(TS_Stopped);
}

// Guards the dangling pointer a destroyed sub-task would leave in the
// group's lists: the destruction takes it out of every one of them.
TEST_F(GroupTaskSubTasksTest, ADestroyedSubTaskLeavesTheGroup) {
  CGroupTask* group = NewGroup();
  CP2spTask* kept = NewSubTask(u"kept");
  CP2spTask* gone = NewSubTask(u"gone");
  ASSERT_EQ(Insert(group, {kept, gone}, CGroupTask::kAppend), S_OK);
  // Choosing the sub-task puts it in the download queue as well as the member list, so its
  // destruction has more than one place to clear.
  ASSERT_EQ(group->SetDownloadTask(1, TRUE), S_OK);
  ITaskBasic* tasks[] = {BasicOf(gone)};
  ASSERT_TRUE(SUCCEEDED(taskMgr_.DestroyTaskAsync(tasks, 1, TFDO_Keep, &destroyed_, 0)));
  ASSERT_TRUE(platform::RunUntil([&] { return destroyed_.done; }, kLoadPumpTimeoutMs));
  ASSERT_EQ(destroyed_.codes.size(), 1u);
  EXPECT_TRUE(SUCCEEDED(destroyed_.codes[0]));
  EXPECT_EQ(SubTaskIdsOf(group), std::vector<uint64_t>{IdOf(kept)});
  EXPECT_TRUE(group->GetDownloadSubTasks().empty());
  EXPECT_EQ(group->GetRefreshTable().GetRecordCount(), 0u);
  // A group without chosen sub-tasks counts as finished, so losing the last chosen one yields
  // Succeeded.
  EXPECT_EQ(group->UpdateFromSubTasks(TRUE), static_cast<uint32_t>(TS_Succeeded));  // nothing chosen is left
}

// Guards the range of a sub-task load: one past the end completes at once,
// and a count reaching past the end (even past 2^32) stops at the end.
TEST_F(GroupTaskSubTasksTest, SubTaskLoadsStayInsideTheList) {
  CGroupTask* group = NewGroup();
  ASSERT_EQ(Insert(group, {NewSubTask(u"a"), NewSubTask(u"b")}, CGroupTask::kAppend), S_OK);
  SubTaskLoadCallback beyond;
  // The list has positions 0 and 1, so 2 is just past the end. That is no error: S_FALSE says the
  // load was over within the call, and the callback already holds its S_OK without any pumping.
  EXPECT_EQ(group->LoadSubTaskAsync(2, 1, FALSE, &beyond, 0), S_FALSE);
  EXPECT_EQ(beyond.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(beyond.loaded, 0);
  SubTaskLoadCallback wide;
  // 1 + 0xFFFFFFFF is 2^32, which wraps to 0 in 32 bits; an end computed that way would lie before
  // the start and load nothing. The one sub-task from position 1 to the end must still be
  // reported.
  EXPECT_EQ(group->LoadSubTaskAsync(1, 0xFFFFFFFF, TRUE, &wide, 0), S_FALSE);  // loaded already
  EXPECT_EQ(wide.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(wide.loaded, 1);
  // A count of zero is refused even though position 0 is valid, unlike a start past the end, which
  // completes with S_OK.
  EXPECT_EQ(group->LoadSubTaskAsync(0, 0, FALSE, &wide, 0), E_INVALIDARG);
}

}  // namespace
}  // namespace tessary::test
