#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>

#include "platform/message/MessageLoop.h"
#include "platform/message/MessageWindow.h"
#include "platform/message/WindowErrors.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/thread/ThreadId.h"
#include "tests/platform/message/MessageRecorder.h"

namespace tessary::platform {
namespace {

using test::Delivery;
using test::MessageRecorder;

constexpr UINT kWork = WM_USER + 1;

// Results of a worker travel through two windows of the owner (the notify
// window and the engine's result window); their order must be the posting
// order across both.
TEST(PostMessageTest, PostsFromAnotherThreadArriveInOrderAcrossWindows) {
  MessageRecorder recorder;
  HWND first = recorder.MakeWindow();
  HWND second = recorder.MakeWindow();
  constexpr WPARAM kCount = 200;
  bool allAccepted = true;
  Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    for (WPARAM i = 0; i < kCount; ++i) {
      allAccepted &= PostMessage(i % 3 == 0 ? first : second, kWork, i, 0) == TRUE;
    }
  }));
  ASSERT_TRUE(RunUntil([&] { return recorder.deliveries().size() == kCount; }, 10000));
  ASSERT_EQ(worker.Join(10000), JoinResult::kJoined);
  EXPECT_TRUE(allAccepted);
  for (WPARAM i = 0; i < kCount; ++i) {
    ASSERT_EQ(recorder.deliveries()[i], (Delivery{i % 3 == 0 ? first : second, kWork, i})) << i;
  }
}

TEST(PostMessageTest, DestroyedWindowTakesNoPostsAndLosesItsQueue) {
  MessageRecorder recorder;
  bool liveDuringDestroy = false;
  HWND doomed = recorder.MakeWindow([&](HWND window, UINT message, WPARAM) {
    if (message == WM_DESTROY) {
      liveDuringDestroy = IsWindow(window) == TRUE;
    }
  });
  HWND other = recorder.MakeWindow();
  ASSERT_TRUE(PostMessage(doomed, kWork, 1, 0));
  ASSERT_TRUE(PostMessage(other, kWork, 2, 0));
  ASSERT_TRUE(PostMessage(doomed, kWork, 3, 0));

  ASSERT_TRUE(DestroyWindow(doomed));
  EXPECT_TRUE(liveDuringDestroy);
  EXPECT_FALSE(IsWindow(doomed));
  EXPECT_EQ(PumpPendingMessages(), 1u);
  EXPECT_EQ(recorder.deliveries(),
            (std::vector<Delivery>{{doomed, WM_DESTROY, 0}, {other, kWork, 2}}));

  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(PostMessage(doomed, kWork, 4, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  BOOL postedFromWorker = TRUE;
  Thread worker;
  ASSERT_TRUE(worker.Start([&] { postedFromWorker = PostMessage(doomed, kWork, 5, 0); }));
  ASSERT_EQ(worker.Join(10000), JoinResult::kJoined);
  EXPECT_FALSE(postedFromWorker);
  EXPECT_FALSE(DestroyWindow(doomed));
  EXPECT_EQ(PumpPendingMessages(), 0u);
}

// A procedure may own objects of its thread (counted pointers with a plain
// count); a thread that posts while the window is destroyed must never be
// the one that frees them.
TEST(PostMessageTest, ProcedureIsFreedOnItsOwnThreadWhileOthersPost) {
  struct FreedOn {
    explicit FreedOn(std::atomic<DWORD>* thread) : thread(thread) {}
    ~FreedOn() { thread->store(GetCurrentThreadId()); }
    std::atomic<DWORD>* const thread;
  };
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> stop{false};
  Thread poster;
  ASSERT_TRUE(poster.Start([&] {
    while (!stop.load()) {
      if (HWND window = target.load()) PostMessage(window, kWork, 0, 0);
    }
  }));
  constexpr int kRounds = 5000;
  int freedElsewhere = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<DWORD> freedOn{0};
    auto owned = std::make_shared<FreedOn>(&freedOn);
    HWND window = CreateMessageWindow(u"Owned", [owned](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
    owned.reset();
    target.store(window);
    ASSERT_TRUE(DestroyWindow(window));
    target.store(nullptr);
    // The poster may still hold the window for a moment.
    ASSERT_TRUE(RunUntil([&] { return freedOn.load() != 0; }, 10000));
    if (freedOn.load() != GetCurrentThreadId()) ++freedElsewhere;
  }
  stop.store(true);
  ASSERT_EQ(poster.Join(10000), JoinResult::kJoined);
  EXPECT_EQ(freedElsewhere, 0) << "of " << kRounds << " procedures";
}

// A window destroyed from inside its own message keeps its procedure until
// that message is done; only then does what the procedure owns go.
TEST(PostMessageTest, WindowDestroyedInsideItsMessageEndsItsProcedureAfterwards) {
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  int seenAfterDestroy = 0;
  HWND window = CreateMessageWindow(u"SelfDestroying", [owned, &seenAfterDestroy](HWND self, UINT message, WPARAM,
                                                                                   LPARAM) {
    if (message == kWork) {
      DestroyWindow(self);
      seenAfterDestroy = *owned;
    }
    return LRESULT{0};
  });
  owned.reset();
  ASSERT_TRUE(PostMessage(window, kWork, 0, 0));
  EXPECT_EQ(PumpPendingMessages(), 1u);
  EXPECT_EQ(seenAfterDestroy, 7);
  EXPECT_TRUE(watch.expired());
}

TEST(PostMessageTest, WindowOfAnEndedThreadTakesNoPosts) {
  HWND window = nullptr;
  Thread owner;
  ASSERT_TRUE(owner.Start([&] {
    window = CreateMessageWindow(u"Ended", DefWindowProc);
    PostMessage(window, kWork, 0, 0);
  }));
  ASSERT_EQ(owner.Join(10000), JoinResult::kJoined);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostMessage(window, kWork, 0, 0));
}

TEST(PostMessageTest, WindowKnowsItsThreadAndClass) {
  HWND window = CreateMessageWindow(u"DDB138AC-Result", DefWindowProc);
  ASSERT_NE(window, nullptr);
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(window, &process), GetCurrentThreadId());
  EXPECT_EQ(process, static_cast<DWORD>(getpid()));
  EXPECT_EQ(GetWindowClassName(window), u"DDB138AC-Result");
  EXPECT_EQ(CreateMessageWindow(u"NoProcedure", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The crash hook sends when it runs on the window's thread: that must be a
// direct call. From any other thread it must refuse rather than run the
// procedure on the wrong thread.
TEST(PostMessageTest, SendCallsDirectlyOnTheOwnerAndRefusesOtherThreads) {
  HWND window = CreateMessageWindow(u"Send", [&](HWND, UINT message, WPARAM wParam, LPARAM) {
    return message == kWork ? static_cast<LRESULT>(wParam * 2) : 0;
  });
  EXPECT_EQ(SendMessage(window, kWork, 21, 0), 42);
  EXPECT_EQ(PumpPendingMessages(), 0u);

  struct Result {
    LRESULT sent = -1;
    DWORD sendError = 0;
    UINT_PTR timer = 1;
    BOOL destroyed = TRUE;
    DWORD destroyError = 0;
  } fromWorker;
  Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    fromWorker.sent = SendMessage(window, kWork, 21, 0);
    fromWorker.sendError = GetLastError();
    fromWorker.timer = SetTimer(window, 3, 10);
    fromWorker.destroyed = DestroyWindow(window);
    fromWorker.destroyError = GetLastError();
  }));
  ASSERT_EQ(worker.Join(10000), JoinResult::kJoined);
  EXPECT_EQ(fromWorker.sent, 0);
  EXPECT_EQ(fromWorker.sendError, ERROR_WINDOW_OF_OTHER_THREAD);
  EXPECT_EQ(fromWorker.timer, 0u);
  EXPECT_FALSE(fromWorker.destroyed);
  EXPECT_EQ(fromWorker.destroyError, ERROR_WINDOW_OF_OTHER_THREAD);
  EXPECT_TRUE(IsWindow(window));
}

}  // namespace
}  // namespace tessary::platform
