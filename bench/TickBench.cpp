// The cost of the kernel's tick with 10 running tasks, among 10 stored tasks
// and among N (argument, default 1000000): the mean time the owning thread
// spends in a timer message over a few seconds of ticks. The engine runs in
// scripted mode, so the tasks stay downloading without moving.

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "bench/BenchKernel.h"
#include "bench/StoredTasks.h"
#include "examples/native_client/StackComObject.h"
#include "sdk/include/DownloadEngineControl.h"
#include "tessary/ITaskBasic.h"
#include "tests/host/TaskMgrCallbacks.h"

namespace tessary::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRunning = 10;
constexpr double kTickingSeconds = 4;

class StartAnswers final : public example::StackComObject<ITaskBasicStartCallback> {
 public:
  HRESULT Complete(ITaskBasic*, HRESULT result, ULONG) override {
    if (FAILED(result)) Fail("starting a task", result);
    ++answered;
    return S_OK;
  }
  int answered = 0;
};

// Progress moves only when asked, so the started tasks stay running.
void ScriptTheEngine() {
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path() / "SDK" / "Brevix.dll";
  void* engine = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto control = engine == nullptr ? nullptr
                                   : reinterpret_cast<BrevixControlFunction>(dlsym(engine, kBrevixControlEntry));
  if (control == nullptr || control(kBrevixScripted, 0, 0, nullptr, nullptr, 0) != 0) Fail("scripting the engine");
}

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
  HRESULT hr = kernel.TaskMgr()->LoadInitiallyAsync(&load, 1);
  if (FAILED(hr)) Fail("LoadInitiallyAsync", hr);
  kernel.PumpUntil([&] { return load.done; });
  for (ITaskBasic* basic : load.items) basic->Release();

  StartAnswers started;
  std::vector<ITaskBasic*> running;
  for (int index = 0; index < kRunning; ++index) {
    ITaskBasic* basic = nullptr;
    hr = kernel.TaskMgr()->GetTaskFromId(CreateCommittedTask(kernel, u"running"), &basic);
    if (FAILED(hr)) Fail("GetTaskFromId", hr);
    hr = basic->Start(FALSE, &started, static_cast<ULONG>(index));
    if (FAILED(hr)) Fail("Start", hr);
    running.push_back(basic);
  }
  kernel.PumpUntil([&] { return started.answered == kRunning; });
  kernel.ResetTimers();
  kernel.PumpFor(kTickingSeconds);
  const BenchKernel::TimerFigures timers = kernel.Timers();
  if (timers.count == 0) Fail("waiting for the kernel's tick");
  for (ITaskBasic* basic : running) basic->Release();
  kernel.Stop();
  return timers.totalMs / timers.count;
}

int Run(uint64_t stored) {
  ScriptTheEngine();
  const double few = TickAmong(kRunning);
  const double many = TickAmong(stored);
  PrintFigure("tick, 10 running among " + std::to_string(stored), many, few, "ms",
              "ratio about 1 (baseline: among 10)");
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 1000000, tessary::bench::Run); }
