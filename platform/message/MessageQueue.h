#pragma once

// The message queue of one thread, behind the window calls (internal to
// platform/message/; the rest of the system uses MessageWindow.h and
// MessageLoop.h). Messages posted to any window of the thread wait here in
// one first-in first-out order. A due window timer adds one WM_TIMER to the
// tail when the owner next looks at the queue, so a tick follows the posts
// already queued, and a timer never has more than one tick waiting. A quit
// request is handed out once nothing posted is waiting, before the ticks.
//
// Threads: Post from any thread; every other call on the owning thread only.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/thread/Mutex.h"
#include "tessary/Msg.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {

class MessageQueue {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Wake-up limits for Take.
  static constexpr TimePoint kNoWait = TimePoint::min();
  static constexpr TimePoint kNoLimit = TimePoint::max();

  // The calling thread's queue, made on first use. When the thread ends, its
  // windows are forgotten and the queue takes no more posts.
  static std::shared_ptr<MessageQueue> ForCurrentThread();

  explicit MessageQueue(DWORD threadId) : threadId_(threadId) {}

  DWORD ThreadId() const { return threadId_; }

  // Any thread. False when `window` is no live window of this queue.
  bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void AttachWindow(HWND window);
  // Drops the window's waiting messages and its timers; posts to it fail.
  void DetachWindow(HWND window);
  // Starts or replaces the timer `id` of `window` (a pending tick of the
  // replaced timer is dropped).
  void SetTimer(HWND window, UINT_PTR id, UINT intervalMs);
  // False when there was no such timer.
  bool KillTimer(HWND window, UINT_PTR id);
  void PostQuit(int exitCode);

  // Every message queued gets the next serial number.
  using Serial = uint64_t;
  static constexpr Serial kAnySerial = UINT64_MAX;

  // The next message into *msg, taken out when `remove`; WM_QUIT only when
  // `includeQuit`; one queued after `newest` counts as not there yet. Waits
  // for one until `wakeBy` (kNoWait, a time, kNoLimit); false when none came.
  bool Take(MSG* msg, bool remove, bool includeQuit, TimePoint wakeBy, Serial newest = kAnySerial);
  // The serial of the newest message waiting now (due timer ticks queued
  // first), for taking no more than what waits now.
  Serial NewestSerial();
  // The owning thread ends: everything waiting goes, and posts fail.
  void Close();

 private:
  struct Entry {
    MSG msg;
    bool timerTick;
    Serial serial;
  };
  struct Timer {
    HWND window;
    UINT_PTR id;
    std::chrono::milliseconds interval;
    TimePoint due;
    bool tickQueued;
  };

  void QueueDueTicks(TimePoint now) TESSARY_REQUIRES(lock_);
  void DropTick(HWND window, UINT_PTR id) TESSARY_REQUIRES(lock_);

  // Immutable after construction.
  const DWORD threadId_;

  Mutex lock_;
  std::condition_variable arrived_;
  std::deque<Entry> entries_ TESSARY_GUARDED_BY(lock_);
  std::vector<Timer> timers_ TESSARY_GUARDED_BY(lock_);
  std::unordered_set<HWND> windows_ TESSARY_GUARDED_BY(lock_);
  Serial lastSerial_ TESSARY_GUARDED_BY(lock_) = 0;
  bool quitRequested_ TESSARY_GUARDED_BY(lock_) = false;
  int quitCode_ TESSARY_GUARDED_BY(lock_) = 0;
  bool closed_ TESSARY_GUARDED_BY(lock_) = false;
};

}  // namespace tessary::platform
