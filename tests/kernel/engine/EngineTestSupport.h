#pragma once

// What the engine adapter's tests share: the engine stand-in under the test
// program's SDK/ folder, brought up through the adapter's own queue, and a
// pump of the test thread's messages until a condition holds.

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/message/MessageLoop.h"
#include "tests/sdk/engine/BrevixLibrary.h"

namespace tessary::test {

inline constexpr DWORD kPumpTimeoutMs = 20000;

inline bool PumpUntil(const std::function<bool()>& done) {
  return tessary::platform::RunUntil(done, kPumpTimeoutMs);
}

// One delivery seen by a test callback.
struct Delivery {
  int result = -1;
  uint32_t skipped = 99;
  bool delivered = false;
};

inline int RecordInit(int result, uint32_t skipped, void* user) {
  auto* delivery = static_cast<Delivery*>(user);
  *delivery = {result, skipped, true};
  return 0;
}

// Posts the engine's initialisation and waits for its answer.
inline int InitEngine(const char* initString = "", const QZInitParam* block = nullptr) {
  Delivery init;
  QzTessary::AQDL_Init(initString, block, RecordInit, &init);
  EXPECT_TRUE(PumpUntil([&] { return init.delivered; }));
  return init.result;
}

inline int UninitEngine() {
  Delivery uninit;
  QzTessary::AQDL_Uninit(RecordInit, &uninit);
  EXPECT_TRUE(PumpUntil([&] { return uninit.delivered; }));
  return uninit.result;
}

// Stands in for the kernel's crash hand-shake in a world without a kernel:
// after the engine has gone the worker goes on, and the next InitEngine brings
// the engine back. Without a hook the worker ends for the rest of the process
// and every later engine call of the program comes back skipped.
inline void GoOnAfterEngineGone() {
  QzTessary::AQDL_SetIdleHook([](int, int) { return 1; });
}

// Waits until everything posted before has been delivered.
inline void Drain() {
  bool done = false;
  QzTessary::AQDL_Null(
      [](void* user) {
        *static_cast<bool*>(user) = true;
        return 0;
      },
      &done);
  EXPECT_TRUE(PumpUntil([&] { return done; }));
}

// A test with the result window on the test thread, the worker running and
// the stand-in initialised in scripted mode.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    QzTessary::AQDLCommandProcessor::Instance();
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
  }

  BrevixLibrary engine_;
};

}  // namespace tessary::test
