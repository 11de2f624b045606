#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/message/MessageLoop.h"
#include "platform/message/MessageWindow.h"
#include "tests/platform/message/MessageRecorder.h"

namespace tessary::platform {
namespace {

using test::Delivery;
using test::MessageRecorder;
using test::StayBusy;

constexpr UINT kWork = WM_USER + 1;
constexpr UINT_PTR kTimerId = 7;
constexpr UINT kPeriodMs = 10;

// Deadline checks of timer commands assume a tick follows the results
// already queued, and that a busy owner gets one tick, not a burst.
TEST(TimerTest, TickFollowsQueuedPostsAndNeverPilesUp) {
  MessageRecorder recorder;
  HWND window = recorder.MakeWindow();
  ASSERT_EQ(SetTimer(window, kTimerId, kPeriodMs), kTimerId);
  ASSERT_TRUE(PostMessage(window, kWork, 1, 0));
  ASSERT_TRUE(PostMessage(window, kWork, 2, 0));
  StayBusy(kPeriodMs * 6);
  ASSERT_TRUE(PostMessage(window, kWork, 3, 0));

  EXPECT_EQ(PumpPendingMessages(), 4u);
  EXPECT_EQ(recorder.deliveries(), (std::vector<Delivery>{{window, kWork, 1},
                                                          {window, kWork, 2},
                                                          {window, kWork, 3},
                                                          {window, WM_TIMER, kTimerId}}));
  // Still periodic afterwards.
  EXPECT_TRUE(RunUntil([&] { return recorder.CountOf(WM_TIMER) == 3; }, 10000));
}

// However long the owner's handlers take, a timer has one tick waiting, not
// one per period missed.
TEST(TimerTest, SlowHandlersLeaveOneTickWaiting) {
  MessageRecorder recorder;
  HWND window = recorder.MakeWindow([](HWND, UINT message, WPARAM) {
    if (message == kWork) {
      StayBusy(kPeriodMs * 2);
    }
  });
  ASSERT_EQ(SetTimer(window, kTimerId, kPeriodMs), kTimerId);
  for (WPARAM i = 0; i < 5; ++i) {
    ASSERT_TRUE(PostMessage(window, kWork, i, 0));
  }
  ASSERT_TRUE(RunUntil([&] { return recorder.CountOf(WM_TIMER) == 1; }, 10000));
  EXPECT_EQ(recorder.CountOf(kWork), 5u);
  EXPECT_LE(PumpPendingMessages(), 1u);
}

// A handler that keeps posting (a busy result channel) must not starve the
// kernel's timer.
TEST(TimerTest, FloodOfPostsDoesNotStarveTheTimer) {
  MessageRecorder recorder;
  HWND window = recorder.MakeWindow([](HWND self, UINT message, WPARAM) {
    if (message == kWork) {
      PostMessage(self, kWork, 0, 0);
    }
  });
  ASSERT_TRUE(PostMessage(window, kWork, 0, 0));
  ASSERT_EQ(SetTimer(window, kTimerId, kPeriodMs), kTimerId);
  EXPECT_TRUE(RunUntil([&] { return recorder.CountOf(WM_TIMER) > 0; }, 10000));
}

TEST(TimerTest, KillingOrReplacingDropsTheWaitingTick) {
  struct {
    const char* label;
    // What the owner does once a tick waits.
    bool (*act)(HWND window);
  } const rows[] = {
      {"kill", [](HWND window) { return KillTimer(window, kTimerId) == TRUE; }},
      // Re-setting an id starts that timer over, with no second timer behind it.
      {"replace", [](HWND window) { return SetTimer(window, kTimerId, 3'600'000) == kTimerId; }},
      {"destroy", [](HWND window) { return DestroyWindow(window) == TRUE; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    HWND window = CreateMessageWindow(u"Timer", DefWindowProc);
    ASSERT_EQ(SetTimer(window, kTimerId, kPeriodMs), kTimerId);
    StayBusy(kPeriodMs * 3);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, kTimerId);
    ASSERT_TRUE(row.act(window));
    StayBusy(kPeriodMs * 3);
    EXPECT_FALSE(PeekMessage(&msg, PM_NOREMOVE));
    DestroyWindow(window);
  }
}

// An owner back from a stall gets the one waiting tick, and the next one a
// full period later: the missed periods are not made up in a burst.
TEST(TimerTest, StallIsNotMadeUpInABurst) {
  constexpr UINT kSlowPeriodMs = 200;
  MessageRecorder recorder;
  HWND window = recorder.MakeWindow();
  ASSERT_EQ(SetTimer(window, kTimerId, kSlowPeriodMs), kTimerId);
  StayBusy(kSlowPeriodMs * 5);

  EXPECT_EQ(PumpPendingMessages(), 1u);
  EXPECT_EQ(PumpPendingMessages(), 0u);
  EXPECT_EQ(recorder.CountOf(WM_TIMER), 1u);
}

// A window destroyed before its first tick takes its timers with it: no tick
// for it comes out of the queue while another window's timer keeps running.
TEST(TimerTest, WindowDestroyedBeforeItsFirstTickGetsNone) {
  MessageRecorder recorder;
  HWND gone = recorder.MakeWindow();
  HWND alive = recorder.MakeWindow();
  ASSERT_EQ(SetTimer(gone, kTimerId, kPeriodMs), kTimerId);
  ASSERT_TRUE(DestroyWindow(gone));
  ASSERT_EQ(SetTimer(alive, kTimerId, kPeriodMs * 5), kTimerId);

  std::vector<HWND> ticked;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ticked.empty() || ticked.back() != alive) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    MSG msg{};
    if (!PeekMessage(&msg, PM_REMOVE)) continue;
    if (msg.message == WM_TIMER) ticked.push_back(msg.hwnd);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(ticked, std::vector<HWND>{alive});
}

TEST(TimerTest, RefusesWhatCannotBeATimer) {
  HWND window = CreateMessageWindow(u"Timer", DefWindowProc);
  EXPECT_EQ(SetTimer(window, 0, kPeriodMs), 0u);
  EXPECT_FALSE(KillTimer(window, kTimerId));
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_EQ(SetTimer(window, kTimerId, kPeriodMs), 0u);
}

}  // namespace
}  // namespace tessary::platform
