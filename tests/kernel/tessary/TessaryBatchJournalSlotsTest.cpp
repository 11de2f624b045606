// The journal's three slots: each open and close is told as property 24,
// and a call that changes nothing tells nothing.

#include "kernel/tessary/TessaryPropertyIds.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

ITaskBasic* const kTask = reinterpret_cast<ITaskBasic*>(uintptr_t{0x10});
ICategory* const kCategory = reinterpret_cast<ICategory*>(uintptr_t{0x20});

size_t JournalChanges(const RecordingSink& sink) {
  return std::count(sink.propertyIds.begin(), sink.propertyIds.end(), TPI_BatchOperationJournal);
}

TEST_F(KernelTest, JournalSlotsOpenAndCloseOnceEach) {
  Start();
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_FALSE);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_FALSE);
  EXPECT_EQ(JournalChanges(sink_), 0u);

  EXPECT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  EXPECT_EQ(kernel_->StartBatchOperationJournal(), S_FALSE);
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_OK);
  EXPECT_EQ(JournalChanges(sink_), 1u);

  ITaskBasic* tasks[] = {kTask};
  EXPECT_TRUE(kernel_->GetBatchOperationJournal().RecordCategoryTasks(kCategory, tasks, 1, 1));
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_OK);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_FALSE);
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_FALSE);
  EXPECT_EQ(JournalChanges(sink_), 2u);
}

// Group notices through the task manager wait for the batch's end.
class GroupSink final : public IGroupTaskEvent {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IGroupTaskEvent ? static_cast<IGroupTaskEvent*>(this) : nullptr;
    return *object == nullptr ? E_NOINTERFACE : S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }  // lives on the test's stack
  HRESULT OnTaskInserted(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("inserted", count); }
  HRESULT OnTaskRemoved(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("removed", count); }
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
  IGroupTask* const group = reinterpret_cast<IGroupTask*>(uintptr_t{0x30});
  ITaskBasic* tasks[] = {kTask, kTask};
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskInserted(group, tasks, 1), S_OK);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"inserted 1"}));

  ASSERT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskInserted(group, tasks, 1), S_OK);
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskInserted(group, tasks, 2), S_OK);
  EXPECT_EQ(kernel_->GetTaskMgr().NotifyGroupTaskRemoved(group, tasks, 1), S_OK);
  EXPECT_EQ(sink.log.size(), 1u);
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), S_OK);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"inserted 1", "inserted 3", "removed 1"}));
  kernel_->GetTaskMgr().GetFirers().groupTask.Detach(&sink);
}

// Before the second phase there is nobody to fire to: the batch stays open.
TEST_F(KernelTest, JournalEndBeforeTheSecondPhaseFailsAndStaysOpen) {
  EXPECT_EQ(kernel_->StartBatchOperationJournal(), S_OK);
  ITaskBasic* tasks[] = {kTask};
  EXPECT_TRUE(kernel_->GetBatchOperationJournal().RecordCategoryTasks(kCategory, tasks, 1, 1));
  EXPECT_EQ(kernel_->EndBatchOperationJournal(), E_FAIL);
  EXPECT_EQ(kernel_->IsBatchOperationJournalStarted(), S_OK);
}

}  // namespace
}  // namespace tessary::test
