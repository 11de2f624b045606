#pragma once

// Runs long owning-thread work in slices: each slice is one message of a
// message-only window of its own, and stops after kMaxStepsPerSlice steps or
// kSliceBudgetTicks of the time-stamp counter, whichever comes first, so no
// message holds the owning thread much longer than a few milliseconds
// whatever the amount of work. Works run one after another, in the order
// they were given; a work's Finish runs in the slice of its last step.
//
// Threads: owning thread only (the one that first calls Run).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/thread/OwningThreadChecker.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CSlicedWorkRunner {
 public:
  // One piece of sliced work.
  class Work {
   public:
    virtual ~Work() = default;
    // Does one step; false once nothing is left (then Finish follows).
    virtual bool Step() = 0;
    virtual void Finish() = 0;
    // True when the next step alone takes much of a slice's budget: it
    // then opens a slice of its own instead of ending one already used.
    virtual bool IsNextStepLong() const { return false; }
  };

  static constexpr size_t kMaxStepsPerSlice = 512;
  // 5 ms of the counter (one million ticks per millisecond).
  static constexpr uint64_t kSliceBudgetTicks = 5'000'000;

  CSlicedWorkRunner() = default;
  CSlicedWorkRunner(const CSlicedWorkRunner&) = delete;
  CSlicedWorkRunner& operator=(const CSlicedWorkRunner&) = delete;
  // Works not finished are dropped unfinished.
  ~CSlicedWorkRunner();

  // Queues `work`; its first slice comes through the message loop. False
  // when no window could be made: the work has then run to its end at once.
  // A slice that cannot be posted (the window is gone at shutdown) drops the
  // queued works unfinished.
  bool Run(std::unique_ptr<Work> work);
  bool IsIdle() const { return works_.empty(); }

  // What the slices so far took: their number, the longest in counter ticks
  // and the most steps one slice ran.
  size_t GetSliceCount() const { return sliceCount_; }
  uint64_t GetLongestSliceTicks() const { return longestSliceTicks_; }
  size_t GetMostStepsInSlice() const { return mostStepsInSlice_; }

 private:
  bool PostSlice();
  void RunSlice();

  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread only.
  HWND window_ = nullptr;
  std::deque<std::unique_ptr<Work>> works_;
  size_t sliceCount_ = 0;
  uint64_t longestSliceTicks_ = 0;
  size_t mostStepsInSlice_ = 0;
};

}  // namespace QzTessary
