// An engine crash storm: while 10 tasks run under the unfinished view's
// schedule, the stand-in engine answers "gone" N times (argument, default
// 100), one crash after the kernel has recovered from the one before. After
// every restart each task must run again in the new engine instance: started
// anew there, and reported as started. Resident memory must stay flat: the figure is its growth per
// crash, measured from the end of the first crash (which may set up what
// every later one reuses) to the end of the last.

#include <string>
#include <vector>

#include "bench/BenchKernel.h"
#include "bench/LoadedViews.h"
#include "bench/ScriptedEngine.h"
#include "bench/TaskRuns.h"
#include "category/ICategoryMgr.h"
#include "tessary/TaskStatus.h"

namespace tessary::bench {
namespace {

constexpr size_t kRunning = 10;
// The aggregate view of unfinished tasks schedules the downloads, without a
// limit on running tasks and without stall rotation.
constexpr ULONG kUnfinishedView = 2;
constexpr ULONG kNoLimit = ~0u;
constexpr double kRecoverySeconds = 30;

bool AllStarted(const std::vector<ITaskBasic*>& tasks) {
  for (ITaskBasic* task : tasks) {
    if (StatusOf(task) != QzTessary::TS_Started) return false;
  }
  return true;
}

// Makes the engine go and waits until the kernel has restarted it and every
// task runs in it again.
void Crash(BenchKernel& kernel, const ScriptedEngine& engine, const std::vector<ITaskBasic*>& running, uint64_t crash) {
  const int64_t inits = engine.Control(kBrevixCallCount, "QZ_Init");
  const int64_t starts = engine.Control(kBrevixCallCount, "QZ_StartTask");
  if (engine.Control(kBrevixGoneOnNextCall, "QZ_QueryGlobalStat") != 0) Fail("scripting the crash");
  const bool restarted = kernel.PumpUntilOrTimeout(
      [&] { return engine.Control(kBrevixCallCount, "QZ_Init") > inits && engine.Control(kBrevixIsGone) == 0; },
      kRecoverySeconds);
  if (!restarted) Fail("the engine's restart after crash " + std::to_string(crash));
  const bool resumed = kernel.PumpUntilOrTimeout(
      [&] {
        return engine.Control(kBrevixCallCount, "QZ_StartTask") >= starts + static_cast<int64_t>(running.size()) &&
               AllStarted(running);
      },
      kRecoverySeconds);
  if (!resumed) {
    std::string statuses;
    for (ITaskBasic* task : running) statuses += " " + std::to_string(StatusOf(task));
    Fail("resuming every task after crash " + std::to_string(crash) + " (statuses" + statuses + ", " +
         std::to_string(engine.Control(kBrevixCallCount, "QZ_StartTask") - starts) + " engine starts)");
  }
}

int Run(uint64_t crashes) {
  const ScriptedEngine engine;
  const auto folder = MakeBenchFolder("crash-storm");
  BenchKernel kernel;
  kernel.Start(folder);
  // As a user interface starts: views loaded, and a schedule that starts
  // the waiting tasks, which is how a task the restart left waiting runs.
  for (ITaskBasic* basic : LoadCategoriesAndTasks(kernel)) basic->Release();
  const HRESULT hr = kernel.CategoryMgr()->SetAggregateScheduleStrategy(kUnfinishedView, kNoLimit, kNoLimit);
  if (FAILED(hr)) Fail("SetAggregateScheduleStrategy", hr);
  const std::vector<ITaskBasic*> running = StartNewTasks(kernel, kRunning);
  if (!AllStarted(running)) Fail("starting the tasks");

  size_t residentAfterFirst = 0;
  for (uint64_t crash = 1; crash <= crashes; ++crash) {
    Crash(kernel, engine, running, crash);
    if (crash == 1) residentAfterFirst = ResidentBytes();
  }
  const double growth = crashes > 1 ? (static_cast<double>(ResidentBytes()) - static_cast<double>(residentAfterFirst)) /
                                          static_cast<double>(crashes - 1)
                                    : 0;
  PrintFigure("resident growth per engine crash, " + std::to_string(crashes) + " crashes", growth, "B",
              "about 0 (flat); every task resumed after every crash");
  StopTasks(kernel, running);
  for (ITaskBasic* basic : running) basic->Release();
  kernel.Stop();
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 100, tessary::bench::Run); }
