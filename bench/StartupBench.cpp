// Start-up with N stored P2sp tasks (argument, default 100000): from
// InitializeInitially until the start-up load has handed over every task at
// the basic level, against a raw SQLite scan of the same TaskBase rows and
// columns the start-up load reads. Also the longest message the owning
// thread handled meanwhile, and the resident bytes per task afterwards.
// One size a process, so the memory figure is not helped by a larger run's
// freed pages.

#include <string>

#include "bench/BenchKernel.h"
#include "bench/StoredTasks.h"
#include "examples/native_client/StackComObject.h"
#include "tessary/ITaskMgrLoadInitiallyCallback.h"

namespace tessary::bench {
namespace {

// The start-up load's statement, as the kernel's statement table has it.
constexpr char kStartupScan[] =
    "SELECT TaskId,CategoryId,Type,Status,RemovingToRecycleTime,UserRead,Playable,TagValue FROM TaskBase "
    "WHERE GroupTaskId ISNULL OR GroupTaskId=-1";

class CountingLoad final : public example::StackComObject<ITaskMgrLoadInitiallyCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITaskBasic*) override {
    ++loaded;
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT hr, ULONG) override {
    result = hr;
    done = true;
    return S_OK;
  }
  uint64_t loaded = 0;
  HRESULT result = E_PENDING;
  bool done = false;
};

int Run(uint64_t tasks) {
  const auto folder = MakeBenchFolder("startup");
  MakeTemplateFolder(folder);
  AddStoredCopies(folder, tasks - 1);
  // Scanned twice: the figure is the warm one, as the kernel's start that
  // follows finds the file in the page cache too.
  ScanRows(folder / "TaskDb.dat", kStartupScan);
  uint64_t scanned = 0;
  const double scan = SecondsOf([&] { scanned = ScanRows(folder / "TaskDb.dat", kStartupScan); });
  if (scanned != tasks) Fail("the scan found " + std::to_string(scanned) + " tasks");

  BenchKernel kernel;
  const size_t residentBefore = ResidentBytes();
  CountingLoad load;
  const double startup = SecondsOf([&] {
    kernel.Start(folder);
    const HRESULT hr = kernel.TaskMgr()->LoadInitiallyAsync(&load, 1);
    if (FAILED(hr)) Fail("LoadInitiallyAsync", hr);
    kernel.PumpUntil([&] { return load.done; });
  });
  if (FAILED(load.result) || load.loaded != tasks) {
    Fail("the start-up load gave " + std::to_string(load.loaded) + " tasks", load.result);
  }
  const double perTask = static_cast<double>(ResidentBytes() - residentBefore) / static_cast<double>(tasks);
  const std::string size = std::to_string(tasks);
  PrintFigure("start-up, " + size + " tasks", startup, scan, "s", "ratio <= 1.5 at 1000000");
  PrintFigure("longest message in start-up, " + size + " tasks", kernel.LongestMessageMs(), 16, "ms",
              "<= 16 ms");
  PrintFigure("resident bytes per basic task, " + size + " tasks", perTask, 300, "B", "<= 300 B");
  kernel.Stop();
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 100000, tessary::bench::Run); }
