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
        std::lock_guard lock(state->lock);
        state->id = GetCurrentThreadId();
      }
      state->changed.notify_all();
      body();
      std::lock_guard lock(state->lock);
      state->finished = true;
      if (state->detached) {
        detachedRunning.fetch_sub(1);
      }
      state->changed.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock lock(state->lock);
  state->changed.wait(lock, [&] { return state->id != 0; });
  id_ = state->id;
  state_ = std::move(state);
  return true;
}

JoinResult Thread::Join(DWORD timeoutMs) {
  if (state_ == nullptr) {
    return JoinResult::kJoined;
  }
  {
    std::unique_lock lock(state_->lock);
    auto finished = [&] { return state_->finished; };
    if (timeoutMs == INFINITE) {
      state_->changed.wait(lock, finished);
    } else if (!state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished)) {
      return JoinResult::kTimedOut;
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
    std::lock_guard lock(state_->lock);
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
