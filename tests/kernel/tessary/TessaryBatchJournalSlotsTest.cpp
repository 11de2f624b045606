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
