// A stop that has to let the storage worker go while it is still busy.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <memory>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "platform/thread/Event.h"
#include "tessary/ResultCodes.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

constexpr int32_t kConfigurationInsertId = 204;
constexpr DWORD kWaitMs = 30000;

// What the held command shares with the test; it outlives both, since the
// command of a worker that was let go is never deleted.
struct HoldState {
  platform::Event reached{platform::EventReset::kManual};
  platform::Event release{platform::EventReset::kManual};
  platform::Event done{platform::EventReset::kManual};
  std::atomic<bool> inserted{false};
};

// Waits inside Execute until released, then inserts one Configuration row
// through the statement manager the stop left behind.
class HeldInsert final : public QzGlobal::CSimpleStorageStatementSerialCommand {
 public:
  explicit HeldInsert(HoldState* state) : state_(state) {
    auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(kConfigurationInsertId);
    parameter->Values().SetString(0, u"HeldKey");
    parameter->Values().SetInt64(1, 1);
    parameter->Values().SetString(2, u"");
    AppendStatementParameter(std::move(parameter));
  }
  BOOL Execute() override {
    state_->reached.Set();
    state_->release.Wait(INFINITE);
    BOOL result = CSimpleStorageStatementSerialCommand::Execute();
    state_->inserted = GetStatementParameter(0)->IsSucceeded() != FALSE;
    state_->done.Set();
    return result;
  }

 private:
  HoldState* const state_;
};

// The worker let go keeps a live connection and live statements: it runs
// SQL after the stop as it would have before. Whatever it may still touch
// is leaked on purpose (the kernel too), so leak detection is off for this
// case alone. It takes the stop's full 5000 + 5000 ms.
TEST_F(KernelTest, AStopThatLetsTheStorageWorkerGoLeavesItsConnectionOpen) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
  auto* state = new HoldState;
  ASSERT_EQ(kernel_->GetCommandMgr()->ExecuteCommand(std::make_unique<HeldInsert>(state)), S_OK);
  ASSERT_EQ(state->reached.Wait(kWaitMs), WAIT_OBJECT_0);

  // The held write was not stored when the stop gave up on it.
  EXPECT_EQ(kernel_->Uninitialize(), KRN_E_CHANGES_NOT_STORED);
  state->release.Set();
  ASSERT_EQ(state->done.Wait(kWaitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(state->inserted.load()) << "the statement ran on a connection the stop had closed";

  // Destroying the kernel would free the statement manager under the worker.
  (void)kernel_.Detach();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

}  // namespace
}  // namespace tessary::test
