#pragma once

// One kernel, as a host runs it, for the benchmarks: libtessary.so loaded by
// path from the program's folder, driven through its COM interfaces, with
// the owning thread's messages pumped here so the longest single message can
// be measured. Failures end the program with a message: a benchmark that
// could not run has no figure to print.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "tessary/HostMessageLoop.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ITessary.h"

struct ICategoryMgr;

namespace tessary::bench {

// Ends the program: `what` failed (with its result code).
[[noreturn]] void Fail(const std::string& what, HRESULT hr = S_OK);

class BenchKernel {
 public:
  BenchKernel();
  ~BenchKernel();
  BenchKernel(const BenchKernel&) = delete;
  BenchKernel& operator=(const BenchKernel&) = delete;

  // InitializeInitially and InitializeAsync in `folder`, until initialised.
  void Start(const std::filesystem::path& folder);
  // Uninitialises the kernel and waits until the engine's queue has drained.
  void Stop();

  ITaskMgr* TaskMgr() const { return taskMgr_; }
  ICategoryMgr* CategoryMgr() const { return categoryMgr_; }
  BSTR AllocString(const std::u16string& text) const;
  void FreeString(BSTR text) const;

  // Dispatches messages until `done()`; fails after ten minutes without it.
  template <class Done>
  void PumpUntil(Done done) {
    if (!PumpUntilOrTimeout(done, 600)) Fail("waiting for the kernel");
  }

  // Dispatches messages until `done()`; false after `seconds` without it.
  template <class Done>
  bool PumpUntilOrTimeout(Done done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      // Nothing queued: the workers are busy; look again shortly.
      if (!DispatchOne()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Dispatches what is queued now, without waiting.
  void PumpPending();

  // Dispatches messages for `seconds`.
  void PumpFor(double seconds);

  // The timer messages dispatched since the last reset: the kernel's ticks.
  struct TimerFigures {
    int count = 0;
    double totalMs = 0;
  };
  TimerFigures Timers() const { return timers_; }
  void ResetTimers() { timers_ = {}; }

  // Makes `call`, a host's own call into the kernel, and counts its time
  // with the messages': the owning thread is as stuck in one as in the other.
  template <class Call>
  void OwningThreadCall(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    NoteStall(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }

  // The longest single message dispatched, or call made through
  // OwningThreadCall, since the last reset, in ms.
  double LongestMessageMs() const { return longestMessageMs_; }
  void ResetLongestMessage() { longestMessageMs_ = 0; }

 private:
  // Dispatches one message; false when none was queued.
  bool DispatchOne();
  void NoteStall(double ms) {
    if (ms > longestMessageMs_) longestMessageMs_ = ms;
  }
  template <class Function>
  Function Entry(const char* name) const;

  void* handle_ = nullptr;
  TessaryPeekMessageFunction peekMessage_ = nullptr;
  TessaryDispatchMessageFunction dispatchMessage_ = nullptr;
  BSTR (*allocString_)(const OLECHAR*) = nullptr;
  void (*freeString_)(BSTR) = nullptr;
  ITessary* kernel_ = nullptr;
  ITaskMgr* taskMgr_ = nullptr;
  ICategoryMgr* categoryMgr_ = nullptr;
  struct Events;
  Events* events_ = nullptr;
  double longestMessageMs_ = 0;
  TimerFigures timers_;
};

// Seconds `work` took.
template <class Work>
double SecondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's resident bytes now.
size_t ResidentBytes();

// A fresh folder under the system's temporary folder, removed on exit;
// TESSARY_COMMON_DATA, TESSARY_USER_DATA and the namespace point into it.
std::filesystem::path MakeBenchFolder(const std::string& name);
// Where the benchmarks' tasks save their files: in the bench folders' root,
// so it goes with them.
std::filesystem::path BenchDownloadFolder();

// main of a benchmark that takes its number of tasks as its one argument.
int RunWithTaskCount(int argc, char** argv, uint64_t fallback, int (*run)(uint64_t tasks));

// One figure: what was measured against its baseline, with the ratio and the
// target it is held to.
void PrintFigure(const std::string& figure, double value, double baseline, const std::string& unit,
                 const std::string& target);
// A figure that has no baseline to set beside it, only its target.
void PrintFigure(const std::string& figure, double value, const std::string& unit, const std::string& target);

}  // namespace tessary::bench
