// Creating and committing N P2sp tasks through ITaskMgr (argument, default
// 100000) until every commit is saved, against a raw SQLite insert of the
// same rows in transactions of 100 on one connection; and the longest
// message the owning thread handled meanwhile. The host pumps its messages
// after every 100 tasks, as a user interface between its own events would,
// and lets the saving catch up after every 10,000: the storage queue holds
// at most 65,536 commands and refuses more (a commit then answers E_FAIL),
// which a slower machine reaches in one burst.

#include <filesystem>
#include <string>

#include "bench/BenchKernel.h"
#include "bench/StoredTasks.h"

namespace tessary::bench {
namespace {

constexpr uint64_t kSavedEvery = 10000;

int Run(uint64_t tasks) {
  const auto rawFolder = MakeBenchFolder("commit-raw");
  MakeTemplateFolder(rawFolder);
  const double raw = SecondsOf([&] { RawTaskInserter(rawFolder / "TaskDb.dat").Insert(tasks, 100); });

  const auto folder = MakeBenchFolder("commit");
  BenchKernel kernel;
  kernel.Start(folder);
  kernel.ResetLongestMessage();
  const double committed = SecondsOf([&] {
    for (uint64_t index = 0; index < tasks; ++index) {
      // Names of their own: a new task under a name another holds takes the
      // next free numbered one, a search this measure is not about.
      const std::string name = "task" + std::to_string(index);
      CreateCommittedTask(kernel, std::u16string(name.begin(), name.end()));
      if (index % 100 == 99) kernel.PumpPending();
      if (index % kSavedEvery == kSavedEvery - 1) WaitUntilSaved(kernel);
    }
    WaitUntilSaved(kernel);
  });
  const std::string size = std::to_string(tasks);
  PrintFigure("create and commit, " + size + " tasks", committed, raw, "s", "ratio <= 2 (half the raw rate)");
  PrintFigure("longest message in commit, " + size + " tasks", kernel.LongestMessageMs(), 16, "ms", "<= 16 ms");
  kernel.Stop();
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 100000, tessary::bench::Run); }
