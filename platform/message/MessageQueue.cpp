/*
 * Holds one thread's messages, timers and quit request under one lock, with a condition variable
 * to wake the waiting loop. Posted messages enter the queue directly, while a timer enters it only
 * as a tick once its time has come. Both draw serials from one counter, so Take hands them out in
 * the order they were queued. A window must be attached before Post accepts messages for it, and
 * detaching it drops its messages and timers.
 */
#include "platform/message/MessageQueue.h"

#include <algorithm>

#include "platform/message/WindowRegistry.h"
#include "platform/thread/ThreadId.h"
#include "platform/time/TimeFunctions.h"

namespace tessary::platform {
namespace {

// The shortest and longest timer periods, as window timers have them.
constexpr UINT kMinimumTimerMs = 10;
constexpr UINT kMaximumTimerMs = 0x7FFFFFFF;

// Ends the thread's queue and forgets its windows when the thread ends.
struct QueueOfThread {
  std::shared_ptr<MessageQueue> queue;

  ~QueueOfThread() {
    if (queue != nullptr) {
      WindowRegistry::RemoveWindowsOf(queue->ThreadId());
      queue->Close();
    }
  }
};

}  // namespace

std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread() {
  thread_local QueueOfThread mine;
  if (mine.queue == nullptr) {
    mine.queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
  }
  return mine.queue;
}

bool MessageQueue::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{window, message, wParam, lParam, GetTickCount()};
  {
    MutexLock lock(lock_);
    if (closed_ || !windows_.contains(window)) {
      return false;
    }
    // The serial is drawn under the same lock as the push, so serials rise from front to back;
    // Take's check of the front entry alone depends on that.
    entries_.push_back({msg, false, ++lastSerial_});
  }
  arrived_.notify_one();
  return true;
}

void MessageQueue::AttachWindow(HWND window) {
  MutexLock lock(lock_);
  windows_.insert(window);
}

void MessageQueue::DetachWindow(HWND window) {
  MutexLock lock(lock_);
  windows_.erase(window);
  std::erase_if(entries_, [&](const Entry& entry) { return entry.msg.hwnd == window; });
  std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window; });
}

void MessageQueue::SetTimer(HWND window, UINT_PTR id, UINT intervalMs) {
  // Periods outside the limits are pulled in rather than refused: 0 or 3 becomes 10 ms.
  auto interval = std::chrono::milliseconds(std::clamp(intervalMs, kMinimumTimerMs, kMaximumTimerMs));
  TimePoint due = std::chrono::steady_clock::now() + interval;
  {
    MutexLock lock(lock_);
    // Setting a timer again restarts it, so a tick queued for the old period must go; otherwise it
    // would arrive early beside the new ones.
    DropTick(window, id);
    auto same = [&](const Timer& timer) { return timer.window == window && timer.id == id; };
    if (auto found = std::ranges::find_if(timers_, same); found != timers_.end()) {
      *found = {window, id, interval, due, false};
    } else {
      timers_.push_back({window, id, interval, due, false});
    }
  }
  // A loop already waiting must wake for the new timer's first tick.
  arrived_.notify_one();
}

bool MessageQueue::KillTimer(HWND window, UINT_PTR id) {
  MutexLock lock(lock_);
  DropTick(window, id);
  return std::erase_if(timers_, [&](const Timer& timer) {
           return timer.window == window && timer.id == id;
         }) > 0;
}

// PostQuitMessage reaches only the calling thread's own queue, and that thread is not waiting in
// Take at that moment, so no wake-up is sent.
void MessageQueue::PostQuit(int exitCode) {
  MutexLock lock(lock_);
  quitRequested_ = true;
  quitCode_ = exitCode;
}

// Each round queues the due ticks, then tries the quit request, then the front entry, and only
// then gives up or sleeps. After waking it starts over, so a spurious wake-up does no harm.
bool MessageQueue::Take(MSG* msg, bool remove, bool includeQuit, TimePoint wakeBy, Serial newest) {
  MutexLock lock(lock_);
  for (;;) {
    TimePoint now = std::chrono::steady_clock::now();
    QueueDueTicks(now);
    // Timer ticks are not posted: a quit request goes before them.
    if (includeQuit && quitRequested_ && std::ranges::all_of(entries_, &Entry::timerTick)) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, GetTickCount()};
      if (remove) {
        quitRequested_ = false;
      }
      return true;
    }
    // If the front entry is newer than the limit, so are all behind it, and nothing is handed out.
    if (!entries_.empty() && entries_.front().serial <= newest) {
      Entry& head = entries_.front();
      *msg = head.msg;
      if (remove) {
        // Only taking a tick rearms its timer; a peek leaves it queued. A 50 ms timer due at 100
        // whose tick is taken at 180 is next due at 230.
        if (head.timerTick) {
          for (Timer& timer : timers_) {
            if (timer.window == head.msg.hwnd && timer.id == head.msg.wParam) {
              // The next period starts now: a tick missed while busy is not made up.
              timer.tickQueued = false;
              timer.due = now + timer.interval;
            }
          }
        }
        entries_.pop_front();
      }
      return true;
    }
    if (wakeBy == kNoWait || (wakeBy != kNoLimit && now >= wakeBy)) {
      return false;
    }
    // Sleeps until the caller's limit or the earliest timer, whichever comes first. Timers with a
    // tick already queued are left out, since their due time has passed and would end the wait at
    // once.
    TimePoint wake = wakeBy;
    for (const Timer& timer : timers_) {
      if (!timer.tickQueued) {
        wake = std::min(wake, timer.due);
      }
    }
    if (wake == kNoLimit) {
      arrived_.wait(lock.Native());
    } else {
      arrived_.wait_until(lock.Native(), wake);
    }
  }
}

MessageQueue::Serial MessageQueue::NewestSerial() {
  MutexLock lock(lock_);
  // Due ticks are queued first so that the returned serial covers them as well.
  QueueDueTicks(std::chrono::steady_clock::now());
  return lastSerial_;
}

// Others may still share the queue after its thread has ended; from here on Post returns false to
// them.
void MessageQueue::Close() {
  MutexLock lock(lock_);
  closed_ = true;
  entries_.clear();
  timers_.clear();
  windows_.clear();
}

void MessageQueue::QueueDueTicks(TimePoint now) {
  std::vector<Timer*> due;
  for (Timer& timer : timers_) {
    if (!timer.tickQueued && timer.due <= now) {
      due.push_back(&timer);
    }
  }
  // Ticks that fall due together get their serials by due time, not by the order the timers were
  // set.
  std::ranges::sort(due, {}, &Timer::due);
  for (Timer* timer : due) {
    entries_.push_back({MSG{timer->window, WM_TIMER, timer->id, 0, GetTickCount()}, true, ++lastSerial_});
    // Holds the timer to one waiting tick, however many periods pass before it is taken.
    timer->tickQueued = true;
  }
}

void MessageQueue::DropTick(HWND window, UINT_PTR id) {
  std::erase_if(entries_, [&](const Entry& entry) {
    return entry.timerTick && entry.msg.hwnd == window && entry.msg.wParam == id;
  });
}

}  // namespace tessary::platform
