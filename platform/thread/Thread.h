#pragma once

// A thread the caller starts, waits for with a time limit, or lets go. A
// thread cannot be ended from outside on this platform: one that does not
// finish in time is detached, and counted until it finishes, while whatever
// it may still touch stays alive.
//
// Threads: one thread at a time uses a Thread object (usually the owner that
// started it); the detached count may be read from any thread.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "platform/thread/Mutex.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {

enum class JoinResult { kJoined, kTimedOut };

class Thread {
 public:
  Thread() = default;
  // A thread still running is detached (and counted); a finished one is joined.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs `body` on a new thread. False for an empty body, when this object
  // already holds a thread, or when the system could not start one. On success Id() is known.
  bool Start(std::function<void()> body);
  // Waits up to `timeoutMs` (INFINITE: no limit) for the body to return.
  // kJoined also when no thread is held; the object is then empty again.
  JoinResult Join(DWORD timeoutMs);
  // Lets a thread go without waiting; the object is empty afterwards.
  void Detach();

  bool IsStarted() const { return state_ != nullptr; }
  // The system id of the held thread (GetCurrentThreadId on it), 0 when none.
  DWORD Id() const { return id_; }

  // Threads detached while running whose body has not returned yet.
  static size_t DetachedRunningCount();

 private:
  // Shared with the running thread, which may outlive this object.
  struct State {
    Mutex lock;
    std::condition_variable changed;
    DWORD id TESSARY_GUARDED_BY(lock) = 0;
    bool finished TESSARY_GUARDED_BY(lock) = false;
    bool detached TESSARY_GUARDED_BY(lock) = false;
  };

  // Touched by the thread using this object only.
  std::shared_ptr<State> state_;
  std::thread thread_;
  DWORD id_ = 0;
};

}  // namespace tessary::platform
