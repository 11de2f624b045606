#include "platform/message/MessageLoop.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message/MessageWindow.h"
#include "platform/thread/Thread.h"
#include "tests/platform/message/MessageRecorder.h"

namespace tessary::platform {
namespace {

using test::Delivery;
using test::MessageRecorder;

constexpr UINT kWork = WM_USER + 1;

// A delivery may pump messages (a callback showing progress); the message
// being handled must not come round again inside it.
TEST(MessageLoopTest, NestedPumpDoesNotReenterTheSameMessage) {
  std::vector<std::string> trace;
  HWND window = CreateMessageWindow(u"Nested", [&](HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message != kWork) {
      return LRESULT{0};
    }
    trace.push_back("begin " + std::to_string(wParam));
    if (wParam == 1) {
      PumpPendingMessages();
      RunUntil([&] { return trace.size() >= 4; }, 10000);
    }
    trace.push_back("end " + std::to_string(wParam));
    return LRESULT{0};
  });
  for (WPARAM i = 1; i <= 3; ++i) {
    ASSERT_TRUE(PostMessage(window, kWork, i, 0));
  }
  EXPECT_EQ(PumpPendingMessages(), 1u);  // the other two went inside the first
  EXPECT_EQ(trace, (std::vector<std::string>{"begin 1", "begin 2", "end 2", "begin 3", "end 3",
                                             "end 1"}));
}

// Pumping what waits now must stop there, even when a handler drops waiting
// messages (by destroying their window) and posts new ones meanwhile.
TEST(MessageLoopTest, PumpingWhatWaitsTakesNothingPostedMeanwhile) {
  MessageRecorder recorder;
  HWND other = recorder.MakeWindow();
  HWND window = recorder.MakeWindow([&](HWND self, UINT message, WPARAM wParam) {
    if (message == kWork && wParam == 1) {
      DestroyWindow(other);
      PostMessage(self, kWork, 3, 0);
    }
  });
  ASSERT_TRUE(PostMessage(window, kWork, 1, 0));
  ASSERT_TRUE(PostMessage(other, kWork, 2, 0));
  EXPECT_EQ(PumpPendingMessages(), 1u);
  EXPECT_EQ(recorder.CountOf(kWork), 1u);
  EXPECT_EQ(PumpPendingMessages(), 1u);
  EXPECT_EQ(recorder.deliveries().back(), (Delivery{window, kWork, 3}));
}

TEST(MessageLoopTest, QuitComesAfterPostedMessagesAndOnlyToGetMessage) {
  MessageRecorder recorder;
  HWND window = recorder.MakeWindow();
  ASSERT_TRUE(PostMessage(window, kWork, 1, 0));
  PostQuitMessage(5);
  ASSERT_TRUE(PostMessage(window, kWork, 2, 0));

  // The helpers leave the quit request for the host's loop.
  EXPECT_EQ(PumpPendingMessages(), 2u);
  EXPECT_FALSE(RunUntil([] { return false; }, 20));
  ASSERT_TRUE(PostMessage(window, kWork, 3, 0));

  MSG msg;
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.wParam, 3u);
  DispatchMessage(&msg);
  EXPECT_FALSE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_FALSE(PeekMessage(&msg, PM_REMOVE));
  EXPECT_EQ(recorder.CountOf(kWork), 3u);
}

// A host ends its loop on the quit request; timers that keep coming due (a
// tick handler slower than its period) must not hold it back.
TEST(MessageLoopTest, QuitComesBeforeWaitingTimerTicks) {
  MessageRecorder recorder;
  HWND window = recorder.MakeWindow();
  ASSERT_EQ(SetTimer(window, 4, 10), 4u);
  test::StayBusy(30);
  ASSERT_TRUE(PostMessage(window, kWork, 1, 0));
  PostQuitMessage(3);

  MSG msg;
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.message, kWork) << "posted messages still come first";
  EXPECT_FALSE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_TIMER);
}

TEST(MessageLoopTest, PeekLeavesOrTakesTheMessage) {
  HWND window = CreateMessageWindow(u"Peek", DefWindowProc);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, PM_REMOVE));
  ASSERT_TRUE(PostMessage(window, kWork, 9, 10));
  ASSERT_TRUE(PeekMessage(&msg, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&msg, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(msg.message, kWork);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_EQ(msg.lParam, 10);
  EXPECT_FALSE(PeekMessage(&msg, PM_REMOVE));
}

TEST(MessageLoopTest, GetMessageWaitsForAPostOrATick) {
  HWND window = CreateMessageWindow(u"Wait", DefWindowProc);
  Thread worker;
  ASSERT_TRUE(worker.Start([&] { PostMessage(window, kWork, 1, 0); }));
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.message, kWork);
  ASSERT_EQ(worker.Join(10000), JoinResult::kJoined);

  ASSERT_NE(SetTimer(window, 4, 10), 0u);
  ASSERT_TRUE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 4u);
}

TEST(MessageLoopTest, RunUntilStopsAtTheConditionOrTheTimeLimit) {
  EXPECT_TRUE(RunUntil([] { return true; }, 0));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunUntil([] { return false; }, 30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace tessary::platform
