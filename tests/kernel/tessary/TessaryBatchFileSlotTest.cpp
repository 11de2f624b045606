// Slot 92 hands out batch file operators that run on the kernel's commands.

#include "tessary/IBatchFileAsyncOperator.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

TEST_F(KernelTest, BatchFileOperatorsComeForCopyAndMoveOnly) {
  Start();
  for (int kind : {0, 1}) {
    platform::ComPtr<IBatchFileAsyncOperator> op;
    EXPECT_EQ(kernel_->CreateBatchFileAsyncOperator(kind, op.Out()), S_OK) << kind;
    EXPECT_TRUE(op);
  }
  platform::ComPtr<IBatchFileAsyncOperator> refused;
  EXPECT_EQ(kernel_->CreateBatchFileAsyncOperator(2, refused.Out()), E_INVALIDARG);
  EXPECT_FALSE(refused);
  EXPECT_EQ(kernel_->CreateBatchFileAsyncOperator(0, nullptr), E_INVALIDARG);
}

// An operator the client keeps after letting the kernel go still holds the
// command manager's owner, and a run then fails instead of reaching a
// manager that is gone.
TEST_F(KernelTest, ABatchFileOperatorKeepsTheKernelAlive) {
  Start();
  platform::ComPtr<IBatchFileAsyncOperator> op;
  ASSERT_EQ(kernel_->CreateBatchFileAsyncOperator(0, op.Out()), S_OK);
  const std::u16string from = FolderText(folder_) + u"/a", to = FolderText(folder_) + u"/b";
  ASSERT_EQ(op->AddFile(from.c_str(), to.c_str(), 0), S_OK);
  kernel_->Uninitialize();
  kernel_.Reset();
  EXPECT_TRUE(FAILED(op->DoOperationAsync(nullptr, 0)));
}

}  // namespace
}  // namespace tessary::test
