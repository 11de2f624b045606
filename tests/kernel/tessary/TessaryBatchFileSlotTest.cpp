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

}  // namespace
}  // namespace tessary::test
