// The cost of the kernel's tick with 10 running tasks, among 10 stored tasks
// and among N (argument, default 1000000): the mean time the owning thread
// spends in a timer message over a few seconds of ticks. The engine runs in
// scripted mode, so the tasks stay downloading without moving.

#include <string>

#include "bench/BenchKernel.h"
#include "bench/ScriptedEngine.h"
#include "bench/StoredTasks.h"
#include "bench/TaskRuns.h"
#include "tessary/ITaskBasic.h"
#include "tests/host/TaskMgrCallbacks.h"

namespace tessary::bench {
namespace {

constexpr int kRunning = 10;
constexpr double kTickingSeconds = 4;

// Mean ms of one tick with kRunning running tasks among `stored`.
double TickAmong(uint64_t stored) {
  const auto folder = MakeBenchFolder("tick-" + std::to_string(stored));
  if (stored > kRunning) {
    MakeTemplateFolder(folder);
    AddStoredCopies(folder, stored - kRunning - 1);
  }
  BenchKernel kernel;
  kernel.Start(folder);
  test::CollectingLoad<ITaskMgrLoadInitiallyCallback, ITaskBasic> load;
  const HRESULT hr = kernel.TaskMgr()->LoadInitiallyAsync(&load, 1);
  if (FAILED(hr)) Fail("LoadInitiallyAsync", hr);
  kernel.PumpUntil([&] { return load.done; });
  for (ITaskBasic* basic : load.items) basic->Release();

  const std::vector<ITaskBasic*> running = StartNewTasks(kernel, kRunning);
  kernel.ResetTimers();
  kernel.PumpFor(kTickingSeconds);
  const BenchKernel::TimerFigures timers = kernel.Timers();
  if (timers.count == 0) Fail("waiting for the kernel's tick");
  for (ITaskBasic* basic : running) basic->Release();
  kernel.Stop();
  return timers.totalMs / timers.count;
}

int Run(uint64_t stored) {
  const ScriptedEngine engine;  // the started tasks stay running
  const double few = TickAmong(kRunning);
  const double many = TickAmong(stored);
  PrintFigure("tick, 10 running among " + std::to_string(stored), many, few, "ms",
              "ratio about 1 (baseline: among 10)");
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 1000000, tessary::bench::Run); }
