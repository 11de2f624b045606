/*
 * Drives a queue of works from window messages. A work added to an empty queue posts a slice, and
 * a slice that leaves work behind posts the next, so other messages get their turn in between. A
 * slice message that finds the queue empty runs no step.
 */
#include "taskmgr/CSlicedWorkRunner.h"

#include <algorithm>

#include "platform/log/DiagnosticLog.h"
#include "platform/message/MessageWindow.h"
#include "platform/time/TimeFunctions.h"

namespace QzTessary {

namespace {

constexpr UINT kSliceMessage = WM_USER + 1;

}  // namespace

CSlicedWorkRunner::~CSlicedWorkRunner() {
  // The window's handler captures this object, so the window must not outlive it.
  if (window_ != nullptr) DestroyWindow(window_);
}

bool CSlicedWorkRunner::Run(std::unique_ptr<Work> work) {
  owner_.DCheckCalledOnOwningThread();
  if (window_ == nullptr) {
    window_ = tessary::platform::CreateMessageWindow(u"TessarySlicedWork", [this](HWND window, UINT message,
                                                                                  WPARAM wParam, LPARAM lParam) {
      if (message != kSliceMessage) return DefWindowProc(window, message, wParam, lParam);
      RunSlice();
      return LRESULT{0};
    });
    if (window_ == nullptr) {
      // Better one long message than a load that never completes.
      tessary::platform::LogCause("sliced work: no message window could be made; the work runs at once");
      while (work->Step()) {
      }
      work->Finish();
      return false;
    }
  }
  works_.push_back(std::move(work));
  // A slice already on its way serves the new work too.
  return works_.size() > 1 || PostSlice();
}

// Failure clears the queue without calling Finish, so a false from Run can mean dropped as well as
// already finished.
bool CSlicedWorkRunner::PostSlice() {
  if (PostMessage(window_, kSliceMessage, 0, 0)) return true;
  tessary::platform::LogCause("sliced work: a slice could not be posted; the queued work is dropped");
  works_.clear();
  return false;
}

void CSlicedWorkRunner::RunSlice() {
  owner_.DCheckCalledOnOwningThread();
  const uint64_t start = ReadTimeStampCounter();
  uint64_t now = start;
  size_t steps = 0;
  // The time is checked only between steps, so a slice can overrun by one step: at 4.9 million
  // ticks another step still starts.
  while (!works_.empty() && steps < kMaxStepsPerSlice && now - start < kSliceBudgetTicks) {
    Work& work = *works_.front();
    // Applies only after a first step; otherwise a long step would be put off in every slice and
    // never run.
    if (steps > 0 && work.IsNextStepLong()) break;
    ++steps;
    if (!work.Step()) {
      // Taken off first: Finish may queue new work.
      std::unique_ptr<Work> done = std::move(works_.front());
      works_.pop_front();
      done->Finish();
    }
    now = ReadTimeStampCounter();
  }
  ++sliceCount_;
  longestSliceTicks_ = std::max(longestSliceTicks_, now - start);
  mostStepsInSlice_ = std::max(mostStepsInSlice_, steps);
  if (!works_.empty()) PostSlice();
}

}  // namespace QzTessary
