/*
 * Runs a body on a std::thread and follows it through a State block that this object and the
 * running lambda both own. Start returns only after the new thread has published its id, and Join
 * waits for its finished flag. After a successful Join or a Detach the object can be started
 * again.
 */
#include "platform/thread/Thread.h"

#include <atomic>
#include <chrono>
#include <system_error>

#include "platform/thread/ThreadId.h"

namespace tessary::platform {
namespace {

std::atomic<size_t> detachedRunning{0};

}  // namespace

Thread::~Thread() {
  // Join(0) only looks: it joins a finished thread and leaves a running one to Detach.
  if (state_ != nullptr && Join(0) == JoinResult::kTimedOut) {
    Detach();
  }
}

bool Thread::Start(std::function<void()> body) {
  if (state_ != nullptr || !body) {
    return false;
  }
  auto state = std::make_shared<State>();
  try {
    thread_ = std::thread([state, body = std::move(body)] {
      {
        MutexLock lock(state->lock);
        state->id = GetCurrentThreadId();
      }
      state->changed.notify_all();
      body();
      MutexLock lock(state->lock);
      state->finished = true;
      // Detach sets this flag and raises the count under the same lock, so the count drops once,
      // and only after it was raised.
      if (state->detached) {
        detachedRunning.fetch_sub(1);
      }
      state->changed.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  MutexLock lock(state->lock);
  while (state->id == 0) state->changed.wait(lock.Native());
  id_ = state->id;
  state_ = std::move(state);
  return true;
}

JoinResult Thread::Join(DWORD timeoutMs) {
  if (state_ == nullptr) {
    return JoinResult::kJoined;
  }
  {
    MutexLock lock(state_->lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Rechecked after every wake-up, since waits may wake without cause and the id announcement
    // uses the same condition variable.
    while (!state_->finished) {
      if (timeoutMs == INFINITE) {
        state_->changed.wait(lock.Native());
      } else if (state_->changed.wait_until(lock.Native(), deadline) == std::cv_status::timeout &&
                 !state_->finished) {
        return JoinResult::kTimedOut;
      }
    }
  }
  // The body has returned; what is left of the thread ends at once.
  thread_.join();
  state_.reset();
  id_ = 0;
  return JoinResult::kJoined;
}

void Thread::Detach() {
  if (state_ == nullptr) {
    return;
  }
  {
    MutexLock lock(state_->lock);
    // A body that has already finished will not lower the count again, so it must not be counted
    // here.
    if (!state_->finished) {
      state_->detached = true;
      detachedRunning.fetch_add(1);
    }
  }
  thread_.detach();
  state_.reset();
  id_ = 0;
}

size_t Thread::DetachedRunningCount() { return detachedRunning.load(); }

}  // namespace tessary::platform
