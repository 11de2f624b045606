/*
 * Runs CBatchOperationJournal through whole batches and checks which events reach a listener, in
 * what order, and when the storage transaction is begun and committed. The fixture's Driver gives
 * the journal three event firers, all attached to one Sink, and one Transaction that counts its
 * calls. The tests record changes after Start, then compare the Sink's text lines once End, a
 * later record, the timer tick or Close has flushed the batch. Time comes from a manual clock, so
 * the gap that splits batches is crossed by advancing it. The fixture closes the journal while the
 * driver and the sink still exist.
 */
#include "kernel/journal/CBatchOperationJournal.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/journal/CBatchOperationJournalDriver.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tests/support/CountedStandIn.h"

namespace tessary::test {
namespace {

using QzTessary::CBatchOperationJournal;
// Task records take the first two kinds and view changes the last two. The tests pass 0 and 4 as
// task kinds and 3 as a view change to show that other values are refused.
constexpr DWORD kInserted = CBatchOperationJournal::kTaskInserted;
constexpr DWORD kRemoved = CBatchOperationJournal::kTaskRemoved;
constexpr DWORD kSelection = CBatchOperationJournal::kViewSelectionChanged;
constexpr DWORD kUnread = CBatchOperationJournal::kViewUnreadCountChanged;

// The journal only keeps and counts sources and tasks: counted stand-ins
// play them, and the sink names them back.
CountedStandIn gStandIns[8];
// The place in the array matters: the journal fires sources in address order, so view1 at index 0
// comes before view2 at index 1 whatever the order of recording.
ICategoryView* const kView1 = gStandIns[0].As<ICategoryView>();
ICategoryView* const kView2 = gStandIns[1].As<ICategoryView>();
ICategory* const kCategory = gStandIns[2].As<ICategory>();
IGroupTask* const kGroup = reinterpret_cast<IGroupTask*>(&gStandIns[3]);
ITaskBasic* kTasks[] = {gStandIns[4].As<ITaskBasic>(), gStandIns[5].As<ITaskBasic>(),
                        gStandIns[6].As<ITaskBasic>(), gStandIns[7].As<ITaskBasic>()};

// Maps an address back to a short label for the log. An address outside the table gives "?", which
// the lifetime test at the end relies on for its own objects.
std::string Name(const void* p) {
  static const std::map<const void*, std::string> names = {
      {kView1, "view1"}, {kView2, "view2"}, {kCategory, "category"}, {kGroup, "group"},
      {kTasks[0], "a"},  {kTasks[1], "b"},  {kTasks[2], "c"},         {kTasks[3], "d"}};
  auto it = names.find(p);
  return it == names.end() ? "?" : it->second;
}

// One object listens to views, categories and groups, so a single log shows the order across all
// three. The overloads differ by the type of their source, and each event that is expected becomes
// one line of text.
class Sink : public ICategoryViewEvent, public ICategoryEvent, public IGroupTaskEvent {
 public:
  std::vector<std::string> log;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // Each interface is a separate base with its own address, so the cast has to name the one
    // asked for. IUnknown is reachable through all three and is therefore always answered through
    // the view base, which keeps the identity pointer the same.
    if (iid == IID_IUnknown || iid == IID_ICategoryViewEvent) *object = static_cast<ICategoryViewEvent*>(this);
    if (iid == IID_ICategoryEvent) *object = static_cast<ICategoryEvent*>(this);
    if (iid == IID_IGroupTaskEvent) *object = static_cast<IGroupTaskEvent*>(this);
    return *object == nullptr ? E_NOINTERFACE : S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }  // lives on the test's stack

  HRESULT OnTaskInserted(ICategoryView* v, ITaskBasic** t, ULONG n) override { return Log(v, "inserted", t, n); }
  HRESULT OnTaskRemoved(ICategoryView* v, ITaskBasic** t, ULONG n) override { return Log(v, "removed", t, n); }
  HRESULT OnTaskSelectedChanged(ICategoryView* v) override { return Log(v, "selection", nullptr, 0); }
  HRESULT OnUnreadTaskCountChanged(ICategoryView* v) override { return Log(v, "unread", nullptr, 0); }
  HRESULT OnTaskInserted(ICategory* c, ITaskBasic** t, ULONG n) override { return Log(c, "inserted", t, n); }
  HRESULT OnTaskRemoved(ICategory* c, ITaskBasic** t, ULONG n) override { return Log(c, "removed", t, n); }
  HRESULT OnTaskInserted(IGroupTask* g, ITaskBasic** t, ULONG n) override { return Log(g, "inserted", t, n); }
  HRESULT OnTaskRemoved(IGroupTask* g, ITaskBasic** t, ULONG n) override { return Log(g, "removed", t, n); }

  // Events the journal never fires.
  HRESULT OnInitialized(ICategoryView*) override { return Unexpected(); }
  HRESULT OnUninitializing(ICategoryView*) override { return Unexpected(); }
  HRESULT OnUninitialized(ICategoryView*) override { return Unexpected(); }
  HRESULT OnTaskRemoving(ICategoryView*, ITaskBasic**, ULONG) override { return Unexpected(); }
  HRESULT OnTaskMoving(ICategoryView*, ITaskBasic**, ULONG, ULONG) override { return Unexpected(); }
  HRESULT OnTaskMoved(ICategoryView*, ITaskBasic**, ULONG, ULONG) override { return Unexpected(); }
  HRESULT OnTaskSorted(ICategoryView*, ULONG) override { return Unexpected(); }
  HRESULT OnActiveChanged(ICategoryView*) override { return Unexpected(); }
  HRESULT OnInitialized(ICategory*) override { return Unexpected(); }
  HRESULT OnUninitializing(ICategory*) override { return Unexpected(); }
  HRESULT OnUninitialized(ICategory*) override { return Unexpected(); }
  HRESULT OnChildCreated(ICategory*, ICategory*) override { return Unexpected(); }
  HRESULT OnChildDestroying(ICategory*, ICategory*) override { return Unexpected(); }
  HRESULT OnChildDestroyed(ICategory*, ICategory*) override { return Unexpected(); }
  HRESULT OnChildInserted(ICategory*, ICategory**, ULONG) override { return Unexpected(); }
  HRESULT OnCategoryViewCreated(ICategory*, ICategoryView*) override { return Unexpected(); }
  HRESULT OnCategoryViewDestroying(ICategory*, ICategoryView*) override { return Unexpected(); }
  HRESULT OnCategoryViewDestroyed(ICategory*, ICategoryView*) override { return Unexpected(); }
  HRESULT OnTaskRemoving(ICategory*, ITaskBasic**, ULONG) override { return Unexpected(); }
  HRESULT OnNameChanged(ICategory*) override { return Unexpected(); }
  HRESULT OnDescriptionChanged(ICategory*) override { return Unexpected(); }
  HRESULT OnDefaultPathChanged(ICategory*) override { return Unexpected(); }
  HRESULT OnIconIndexChanged(ICategory*) override { return Unexpected(); }
  HRESULT OnIconPathChanged(ICategory*) override { return Unexpected(); }
  HRESULT OnTaskRemoving(IGroupTask*, ITaskBasic**, ULONG) override { return Unexpected(); }
  HRESULT OnTaskMoving(IGroupTask*, ITaskBasic**, ULONG, ULONG) override { return Unexpected(); }
  HRESULT OnTaskMoved(IGroupTask*, ITaskBasic**, ULONG, ULONG) override { return Unexpected(); }
  HRESULT OnDownloadSubTaskChanged(IGroupTask*, const ULONG*, ULONG, const ULONG*, ULONG) override {
    return Unexpected();
  }

 private:
  // Builds the source, the kind and then the tasks in the order given, so view1 with three tasks
  // reads "view1 inserted a b d". Changes without tasks pass a null array with count 0, and the
  // loop never touches it.
  HRESULT Log(const void* source, const char* what, ITaskBasic** tasks, ULONG count) {
    std::string line = Name(source) + " " + what;
    for (ULONG i = 0; i < count; ++i) line += " " + Name(tasks[i]);
    log.push_back(line);
    return S_OK;
  }
  // ADD_FAILURE marks the test as failed without stopping it, so the rest of the batch is still
  // fired and logged.
  HRESULT Unexpected() {
    ADD_FAILURE() << "the journal fired an event it does not collect";
    return S_OK;
  }
};

// Counts what the journal asks of its transaction.
class Transaction final : public IStorageTransaction {
 public:
  int begins = 0;
  int commits = 0;
  // Set to E_FAIL by a test to make the next commit fail.
  HRESULT commitResult = S_OK;
  bool begun = false;

  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count is only kept for the tests to read. Reaching 0 deletes nothing, because the object
  // is a member of the Driver.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Begin() override {
    ++begins;
    begun = true;
    return S_OK;
  }
  // S_FALSE is also a success code, so a caller has to compare with S_OK; SUCCEEDED would hold in
  // both states.
  HRESULT IsBegun() override { return begun ? S_OK : S_FALSE; }
  HRESULT Commit() override {
    ++commits;
    // A failed commit leaves the transaction begun.
    if (SUCCEEDED(commitResult)) begun = false;
    return commitResult;
  }
  HRESULT Rollback() override { return E_NOTIMPL; }
  ULONG refs = 0;
};

class Driver final : public QzTessary::CBatchOperationJournalDriver {
 public:
  // The same sink is attached three times, each time through the base that the firer expects.
  explicit Driver(Sink& sink) {
    views.Attach(static_cast<ICategoryViewEvent*>(&sink));
    categories.Attach(static_cast<ICategoryEvent*>(&sink));
    groups.Attach(static_cast<IGroupTaskEvent*>(&sink));
  }
  QzGlobal::CCategoryViewEventFirer& GetCategoryViewFirer() override { return views; }
  QzGlobal::CCategoryEventFirer& GetCategoryFirer() override { return categories; }
  QzGlobal::CGroupTaskEventFirer& GetGroupTaskFirer() override { return groups; }
  // Hands out the one Transaction with a reference that the caller must release. `created` counts
  // the requests, which is how the tests see that a later batch reuses the transaction it already
  // has.
  HRESULT CreateStorageTransaction(IStorageTransaction** out) override {
    ++created;
    transaction.AddRef();
    *out = &transaction;
    return S_OK;
  }

  Transaction transaction;
  int created = 0;
  QzGlobal::CCategoryViewEventFirer views;
  QzGlobal::CCategoryEventFirer categories;
  QzGlobal::CGroupTaskEventFirer groups;
};

using Lines = std::vector<std::string>;

class BatchOperationJournalTest : public testing::Test {
 protected:
  BatchOperationJournalTest() { journal_.SetDriver(&driver_); }
  // Runs before the members are destroyed, so a batch left open by a test can still be flushed
  // through the driver and the sink. After a test that has closed the journal itself, this is a
  // second Close.
  ~BatchOperationJournalTest() override { journal_.Close(); }

  // The order of these members matters: each later one uses an earlier one, and destruction runs
  // backwards, so the journal goes first and the clock last.
  platform::ManualClock clock_{1000};
  platform::ScopedClock installed_{clock_};
  Sink sink_;
  Driver driver_{sink_};
  CBatchOperationJournal journal_;
};

// One event per source and kind with every call's entries in call order,
// inserted before removed before selection before unread, sources in
// address order, and all of it only after the commit at End.
TEST_F(BatchOperationJournalTest, EndFiresOneEventPerSourceAfterTheCommit) {
  ASSERT_EQ(journal_.Start(), S_OK);
  // A second Start does not nest: the single End below is enough to close the batch.
  EXPECT_EQ(journal_.Start(), S_FALSE);
  // view2 is recorded first, yet its line comes second in the log, after view1's.
  EXPECT_TRUE(journal_.RecordViewTasks(kView2, &kTasks[2], 1, kInserted));
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[0], 2, kInserted));
  EXPECT_TRUE(journal_.RecordGroupTasks(kGroup, &kTasks[3], 1, kRemoved));
  // Joins the earlier insert on view1 although other sources were recorded in between: a and b,
  // then d.
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[3], 1, kInserted));
  EXPECT_TRUE(journal_.RecordCategoryTasks(kCategory, &kTasks[0], 1, kInserted));
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[1], 1, kRemoved));
  EXPECT_TRUE(journal_.RecordViewChange(kView1, kSelection));
  EXPECT_TRUE(journal_.RecordViewChange(kView2, kUnread));
  // The repeated selection change adds nothing; the log holds one "view1 selection".
  EXPECT_TRUE(journal_.RecordViewChange(kView1, kSelection));
  EXPECT_TRUE(sink_.log.empty());
  EXPECT_EQ(driver_.created, 1);
  EXPECT_EQ(driver_.transaction.begins, 1);
  EXPECT_EQ(driver_.transaction.commits, 0);

  EXPECT_EQ(journal_.End(), S_OK);
  EXPECT_EQ(driver_.transaction.commits, 1);
  EXPECT_EQ(sink_.log, (Lines{"view1 inserted a b d", "view2 inserted c", "category inserted a",
                              "view1 removed b", "group removed d", "view1 selection", "view2 unread"}));
  EXPECT_FALSE(journal_.IsStarted());
}

// False from a record call means that nothing was kept, so the first batch here ends empty and
// fires no event.
TEST_F(BatchOperationJournalTest, WhatTheJournalDoesNotHoldIsLeftToTheCaller) {
  ASSERT_EQ(journal_.Start(), S_OK);
  // A view change before any insert or remove fires at once.
  EXPECT_FALSE(journal_.RecordViewChange(kView1, kSelection));
  EXPECT_FALSE(journal_.RecordViewTasks(kView1, &kTasks[0], 1, 4));
  EXPECT_FALSE(journal_.RecordCategoryTasks(kCategory, &kTasks[0], 1, 0));
  // Ending an empty batch gives S_FALSE but still closes it, and no transaction was ever requested
  // for it.
  EXPECT_EQ(journal_.End(), S_FALSE);
  EXPECT_FALSE(journal_.IsStarted());
  EXPECT_EQ(driver_.created, 0);

  ASSERT_EQ(journal_.Start(), S_OK);
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[0], 1, kInserted));
  // The refused change leaves the open batch as it was, so only the insert is fired.
  EXPECT_FALSE(journal_.RecordViewChange(kView1, 3));
  EXPECT_EQ(journal_.End(), S_OK);
  EXPECT_EQ(sink_.log, (Lines{"view1 inserted a"}));
}

// A record more than 5000 ms after the one before flushes the batch with
// its own entries and opens the next one; the 32-bit tick may wrap in
// between, and the transaction is reused.
TEST_F(BatchOperationJournalTest, AGapOfMoreThanFiveSecondsFlushesAndReopens) {
  // Starts 2000 ms short of the largest 32-bit tick. After 5000 ms the low 32 bits read 2999, and
  // the unsigned difference from the first record is still 5000, which is not more than the gap.
  clock_.SetTickCount64(0xFFFFFFFFull - 2000);
  ASSERT_EQ(journal_.Start(), S_OK);
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[0], 1, kInserted));
  clock_.Advance(5000);  // exactly the gap, across the wrap: still one batch
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[1], 1, kInserted));
  EXPECT_TRUE(sink_.log.empty());
  // 6000 ms is over the gap, so the next record flushes. Its own task c still goes out with a and
  // b in the same event.
  clock_.Advance(6000);
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[2], 1, kInserted));
  EXPECT_EQ(sink_.log, (Lines{"view1 inserted a b c"}));
  EXPECT_TRUE(journal_.IsStarted());
  EXPECT_EQ(driver_.transaction.commits, 1);

  clock_.Advance(100);
  // Only 100 ms have passed since the flush, so d stays in the second batch until End.
  EXPECT_TRUE(journal_.RecordViewTasks(kView2, &kTasks[3], 1, kRemoved));
  EXPECT_EQ(journal_.End(), S_OK);
  EXPECT_EQ(sink_.log, (Lines{"view1 inserted a b c", "view2 removed d"}));
  // One transaction object served both batches: requested once, begun and committed twice.
  EXPECT_EQ(driver_.created, 1);
  EXPECT_EQ(driver_.transaction.begins, 2);
  EXPECT_EQ(driver_.transaction.commits, 2);
}

// A batch the host stops feeding is flushed by the tick once the gap has
// passed, so its storage savepoint is not held open until the next record.
TEST_F(BatchOperationJournalTest, TheTickFlushesABatchLeftWithoutRecords) {
  ASSERT_EQ(journal_.Start(), S_OK);
  // A tick on a started journal without records finds nothing to flush.
  journal_.OnTimer();
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[0], 1, kInserted));
  clock_.Advance(5000);
  journal_.OnTimer();
  EXPECT_TRUE(sink_.log.empty());
  // At 5000 ms the tick left the batch alone; this millisecond makes it 5001 and the next tick
  // flushes.
  clock_.Advance(1);
  journal_.OnTimer();
  EXPECT_EQ(sink_.log, (Lines{"view1 inserted a"}));
  EXPECT_EQ(driver_.transaction.commits, 1);
  // The tick sends out the batch but does not end the journal, so recording may go on without a
  // new Start.
  EXPECT_TRUE(journal_.IsStarted());
  clock_.Advance(60000);
  journal_.OnTimer();  // nothing recorded since: nothing to flush
  EXPECT_EQ(sink_.log.size(), 1u);
  EXPECT_EQ(driver_.transaction.commits, 1);
}

TEST_F(BatchOperationJournalTest, EndWithoutDriverKeepsTheBatchAndACommitFailureIsReported) {
  // Takes away the driver set by the fixture. Recording still succeeds without one; only End needs
  // it.
  journal_.SetDriver(nullptr);
  ASSERT_EQ(journal_.Start(), S_OK);
  EXPECT_TRUE(journal_.RecordViewTasks(kView1, &kTasks[0], 1, kInserted));
  EXPECT_EQ(journal_.End(), E_FAIL);
  EXPECT_TRUE(journal_.IsStarted());

  // The kept batch goes out as soon as a driver is back, so the failed End lost no event.
  journal_.SetDriver(&driver_);
  EXPECT_EQ(journal_.End(), S_OK);
  EXPECT_EQ(sink_.log, (Lines{"view1 inserted a"}));

  ASSERT_EQ(journal_.Start(), S_OK);
  EXPECT_TRUE(journal_.RecordViewTasks(kView2, &kTasks[1], 1, kInserted));
  // A failing commit changes what End returns, not what it fires: the sink still hears of b.
  driver_.transaction.commitResult = E_FAIL;
  EXPECT_EQ(journal_.End(), E_FAIL);
  EXPECT_EQ(sink_.log.back(), "view2 inserted b");
}

TEST_F(BatchOperationJournalTest, CloseFlushesAnOpenBatchAndLetsTheTransactionGo) {
  ASSERT_EQ(journal_.Start(), S_OK);
  EXPECT_TRUE(journal_.RecordGroupTasks(kGroup, &kTasks[0], 1, kInserted));
  journal_.Close();
  EXPECT_EQ(sink_.log, (Lines{"group inserted a"}));
  EXPECT_EQ(driver_.transaction.commits, 1);
  // Back to 0 means that the reference taken in CreateStorageTransaction was released by Close.
  EXPECT_EQ(driver_.transaction.refs, 0u);
  EXPECT_FALSE(journal_.IsStarted());
}

// Guards against: an event fired on a view, category or task that its
// owner let go inside the batch (a freed object handed to the sinks), and
// the journal keeping them after the batch went out.
TEST_F(BatchOperationJournalTest, WhatABatchRecordedStaysAliveUntilItIsFired) {
  bool viewGone = false, categoryGone = false, taskGone = false;
  CountedStandIn* view = CountedStandIn::Make(&viewGone);
  CountedStandIn* category = CountedStandIn::Make(&categoryGone);
  CountedStandIn* task = CountedStandIn::Make(&taskGone);
  ITaskBasic* tasks[] = {task->As<ITaskBasic>()};
  ASSERT_EQ(journal_.Start(), S_OK);
  EXPECT_TRUE(journal_.RecordViewTasks(view->As<ICategoryView>(), tasks, 1, kRemoved));
  EXPECT_TRUE(journal_.RecordViewChange(view->As<ICategoryView>(), kSelection));
  EXPECT_TRUE(journal_.RecordCategoryTasks(category->As<ICategory>(), tasks, 1, kRemoved));
  // The test gives up its own references here. From now on only those the journal took while
  // recording keep the objects alive.
  view->Release();
  category->Release();
  task->Release();
  EXPECT_FALSE(viewGone || categoryGone || taskGone);

  EXPECT_EQ(journal_.End(), S_OK);
  // These objects are not in Name's table, hence "?". The view and the category give identical
  // lines, so their order, which depends on where they were allocated, does not affect the
  // comparison.
  EXPECT_EQ(sink_.log, (Lines{"? removed ?", "? removed ?", "? selection"}));
  // The task was recorded under two sources, so it is gone only if the journal released every
  // reference it took.
  EXPECT_TRUE(viewGone && categoryGone && taskGone);
}

}  // namespace
}  // namespace tessary::test
