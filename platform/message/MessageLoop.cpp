/*
 * Runs the calling thread's message loop on top of its MessageQueue: Take picks the message, and
 * DispatchMessage passes it to the window's procedure. The calls differ in whether they wait,
 * remove the message or accept a quit request.
 */
#include "platform/message/MessageLoop.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/message/MessageQueue.h"
#include "platform/message/ProcedureCalls.h"
#include "platform/message/WindowRegistry.h"

using tessary::platform::MessageQueue;
using tessary::platform::ProcedureCalls;
using tessary::platform::Window;
using tessary::platform::WindowRegistry;

void PostQuitMessage(int exitCode) { MessageQueue::ForCurrentThread()->PostQuit(exitCode); }

BOOL GetMessage(MSG* msg) {
  // Without a time limit Take returns only once it has filled msg, so its result needs no check.
  MessageQueue::ForCurrentThread()->Take(msg, true, true, MessageQueue::kNoLimit);
  return msg->message != WM_QUIT ? TRUE : FALSE;
}

BOOL PeekMessage(MSG* msg, UINT removeFlags) {
  bool remove = (removeFlags & PM_REMOVE) != 0;
  return MessageQueue::ForCurrentThread()->Take(msg, remove, true, MessageQueue::kNoWait) ? TRUE
                                                                                           : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  // The shared pointer keeps the Window object alive through the call, even if the procedure
  // destroys the window.
  std::shared_ptr<Window> window = WindowRegistry::FindOwn(msg->hwnd);
  return window != nullptr ? ProcedureCalls::Call(*window, msg->message, msg->wParam, msg->lParam) : 0;
}

namespace tessary::platform {
namespace {

// How often RunUntil asks `done` while no message comes.
constexpr auto kRecheckEvery = std::chrono::milliseconds(5);

}  // namespace

bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  std::shared_ptr<MessageQueue> queue = MessageQueue::ForCurrentThread();
  auto deadline = timeoutMs == INFINITE
                      ? MessageQueue::kNoLimit
                      : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // `done` is asked before the deadline is checked, so a timeout of 0 still succeeds when it
  // already holds, but dispatches nothing.
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    MSG msg;
    if (queue->Take(&msg, true, false, std::min(deadline, now + kRecheckEvery))) {
      DispatchMessage(&msg);
    }
  }
  return true;
}

size_t PumpPendingMessages() {
  std::shared_ptr<MessageQueue> queue = MessageQueue::ForCurrentThread();
  // Fixes the end of the run before anything is dispatched. With serials 5 and 6 waiting, a
  // message posted by a procedure gets 7 and stays queued, so procedures that keep posting cannot
  // hold the loop here.
  MessageQueue::Serial newest = queue->NewestSerial();
  size_t dispatched = 0;
  for (MSG msg; queue->Take(&msg, true, false, MessageQueue::kNoWait, newest); ++dispatched) {
    DispatchMessage(&msg);
  }
  return dispatched;
}

}  // namespace tessary::platform
