// The journal's three slots: each open and close is told as property 24,
// and a call that changes nothing tells nothing.

#include "kernel/tessary/TessaryPropertyIds.h"
#include "tests/kernel/tessary/KernelTestSupport.h"
#include "tests/support/CountedStandIn.h"
#include "tests/support/QuietCategoryEvents.h"
#include "tests/support/UncountedSink.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// The journal keeps and counts what it records: counted stand-ins play them.
CountedStandIn gTask, gCategory;
ITaskBasic* const kTask = gTask.As<ITaskBasic>();
ICategory* const kCategory = gCategory.As<ICategory>();

// Counts over everything the sink has recorded so far, so the tests compare running totals: 1
// after the effective start, still 1 after a repeated one, 2 after the effective end.
size_t JournalChanges(const RecordingSink& sink) {
  return std::count(sink.propertyIds.begin(), sink.propertyIds.end(), TPI_BatchOperationJournal);
}

TEST_F(KernelTest, JournalSlotsOpenAndCloseOnceEach) {
  Start();
  // S_FALSE is a success code, so these answers have to be compared exactly; a SUCCEEDED check
  // could not tell "not open" from "open".
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_FALSE);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_FALSE);
  EXPECT_EQ(JournalChanges(sink_), 0u);

  EXPECT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  // Starts do not nest. After these two starts a single end closes the batch, and the next end
  // already answers S_FALSE.
  EXPECT_EQ(kernel_->StartBatchOperationJournal(), S_FALSE);
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_OK);
  EXPECT_EQ(JournalChanges(sink_), 1u);

  ITaskBasic* tasks[] = {kTask};
  // An entry goes straight into the journal, so the end below closes a batch with something in it,
  // not an empty one.
  EXPECT_TRUE(kernel_->GetBatchOperationJournal().RecordCategoryTasks(kCategory, tasks, 1, 1));
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_OK);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_FALSE);
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_FALSE);
  EXPECT_EQ(JournalChanges(sink_), 2u);
}

// Group notices through the task manager wait for the batch's end.
class GroupSink final : public IGroupTaskEvent {
 public:
  // Both identifiers get the same pointer, and any other stores null before E_NOINTERFACE. No
  // AddRef is needed here because the counts below are constants.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IGroupTaskEvent ? static_cast<IGroupTaskEvent*>(this) : nullptr;
    return *object == nullptr ? E_NOINTERFACE : S_OK;
  }
  // The fixed answers mean Release never reports zero, whatever the number of calls. Lifetime is
  // therefore the test's affair: the sink has to be detached before it leaves scope.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }  // lives on the test's stack
  HRESULT OnTaskInserted(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("inserted", count); }
  HRESULT OnTaskRemoved(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("removed", count); }
  // This notice, the two move notices and the subtask notice are accepted without a log entry, so
  // the expected logs hold finished inserts and removals only.
  HRESULT OnTaskRemoving(IGroupTask*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskMoving(IGroupTask*, ITaskBasic**, ULONG, ULONG) override { return S_OK; }
  HRESULT OnTaskMoved(IGroupTask*, ITaskBasic**, ULONG, ULONG) override { return S_OK; }
  HRESULT OnDownloadSubTaskChanged(IGroupTask*, const ULONG*, ULONG, const ULONG*, ULONG) override { return S_OK; }
  std::vector<std::string> log;

 private:
  HRESULT Log(const char* what, ULONG count) {
    log.push_back(std::string(what) + " " + std::to_string(count));
    return S_OK;
  }
};

TEST_F(KernelTest, GroupNoticesWaitForTheEndOfAnOpenBatch) {
  Start();
  GroupSink sink;
  ASSERT_TRUE(kernel_->GetTaskMgr().GetFirers().groupTask.Attach(&sink));
  // An invented address that serves as an identity only; a call through it would crash. Using it
  // for every notice gives them all the same source group.
  IGroupTask* const group = reinterpret_cast<IGroupTask*>(uintptr_t{0x30});
  ITaskBasic* tasks[] = {kTask, kTask};
  // With no batch open the notice reaches the sink before the call returns, as the log is checked
  // without pumping messages.
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskInserted(group, tasks, 1), S_OK);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"inserted 1"}));

  ASSERT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskInserted(group, tasks, 1), S_OK);
  // The task array holds the same pointer twice, and both places count: 1 from the call before
  // plus 2 from this one are later told as "inserted 3".
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskInserted(group, tasks, 2), S_OK);
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskRemoved(group, tasks, 1), S_OK);
  EXPECT_EQ(sink.log.size(), 1u);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_OK);
  // The first entry dates from before the batch. Inserts are merged into one notice, while the
  // removal stays a notice of its own and follows them.
  EXPECT_EQ(sink.log, (std::vector<std::string>{"inserted 1", "inserted 3", "removed 1"}));
  kernel_->GetTaskMgr().GetFirers().groupTask.Detach(&sink);
}

// Category and view notices of the category manager wait for the batch's
// end too, one per source with every entry, and the view changes once each.
using Log = std::vector<std::string>;

// Both sinks below write through this into one log, which is what makes the order between category
// and view notices visible.
HRESULT Note(Log& log, const char* what, ULONG count) {
  log.push_back(std::string(what) + " " + std::to_string(count));
  return S_OK;
}

class CategorySink final : public UncountedSink<ICategoryEvent, QuietCategoryEvent> {
 public:
  // The log is held by reference, so it must outlive the sink; the test declares it first.
  explicit CategorySink(Log& log) : log_(log) {}
  HRESULT OnTaskInserted(ICategory*, ITaskBasic**, ULONG count) override {
    return Note(log_, "category inserted", count);
  }
  HRESULT OnTaskRemoved(ICategory*, ITaskBasic**, ULONG count) override {
    return Note(log_, "category removed", count);
  }

 private:
  Log& log_;
};

class ViewSink final : public UncountedSink<ICategoryViewEvent, QuietCategoryViewEvent> {
 public:
  explicit ViewSink(Log& log) : log_(log) {}
  HRESULT OnTaskInserted(ICategoryView*, ITaskBasic**, ULONG count) override {
    return Note(log_, "view inserted", count);
  }
  // Selection and unread notices carry no count, so the 0 is only a filler that keeps the log's
  // format uniform.
  HRESULT OnTaskSelectedChanged(ICategoryView*) override { return Note(log_, "view selection", 0); }
  HRESULT OnUnreadTaskCountChanged(ICategoryView*) override { return Note(log_, "view unread", 0); }

 private:
  Log& log_;
};

TEST_F(KernelTest, CategoryAndViewNoticesWaitForTheEndOfAnOpenBatch) {
  Start();
  Log log;
  CategorySink categorySink(log);
  ViewSink viewSink(log);
  CCategoryMgr& categories = kernel_->GetCategoryMgr();
  ASSERT_EQ(categories.AttachListener(&categorySink), S_OK);
  ASSERT_EQ(categories.AttachListener(&viewSink), S_OK);
  CountedStandIn view;
  ITaskBasic* tasks[] = {kTask, kTask};
  categories.FireViewTaskSelectedChanged(view.As<ICategoryView>());
  EXPECT_EQ(log, (Log{"view selection 0"}));

  ASSERT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  EXPECT_EQ(categories.FireCategoryTaskInserted(kCategory, tasks, 1), S_OK);
  EXPECT_EQ(categories.FireCategoryTaskInserted(kCategory, tasks, 2), S_OK);
  EXPECT_EQ(categories.FireCategoryTaskRemoved(kCategory, tasks, 1), S_OK);
  categories.FireViewTaskInserted(view.As<ICategoryView>(), tasks, 2);
  categories.FireViewTaskSelectedChanged(view.As<ICategoryView>());
  categories.FireViewTaskSelectedChanged(view.As<ICategoryView>());
  categories.FireViewUnreadTaskCountChanged(view.As<ICategoryView>());
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_OK);
  // Delivery does not follow the order of the calls: the view's insert was fired after the
  // category notices but arrives before them. Category inserts of 1 and 2 become 3, the two
  // selection changes become one, and the plain view changes come last.
  EXPECT_EQ(log, (Log{"view selection 0", "view inserted 2", "category inserted 3", "category removed 1",
                      "view selection 0", "view unread 0"}));
  // Whatever references the open batch took on the view must be given back by the time the end
  // returns.
  EXPECT_EQ(view.References(), 1u);
  categories.DetachListener(&categorySink);
  categories.DetachListener(&viewSink);
}

// Before the second phase there is nobody to fire to: the batch stays open.
TEST_F(KernelTest, JournalEndBeforeTheSecondPhaseFailsAndStaysOpen) {
  // This test never calls Start(), so a batch can be opened before either start-up phase has run.
  EXPECT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  ITaskBasic* tasks[] = {kTask};
  EXPECT_TRUE(kernel_->GetBatchOperationJournal().RecordCategoryTasks(kCategory, tasks, 1, 1));
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), E_FAIL);
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_OK);
}

}  // namespace
}  // namespace tessary::test
