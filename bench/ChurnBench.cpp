// The longest single stall of the owning thread, a message or a change the
// host makes, during a churn of N stored tasks (argument, default 100000):
// in rounds of 100, as a user interface works between its own events, each
// task is loaded at the full level, started and stopped (status changes),
// renamed, and moved to the recycle bin and back (moves between views), with
// the host's messages pumped after every step; until every change is saved.
// The engine is scripted, so the started tasks stay running until stopped.
// Afterwards every task must be back in the view of all tasks, with its new
// name.

#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchKernel.h"
#include "bench/LoadedViews.h"
#include "bench/ScriptedEngine.h"
#include "bench/StoredTasks.h"
#include "bench/TaskRuns.h"
#include "tessary/ITask.h"
#include "tests/host/TaskMgrCallbacks.h"

namespace tessary::bench {
namespace {

constexpr size_t kRound = 100;

std::u16string RenamedName(size_t index) {
  const std::string name = "churned" + std::to_string(index);
  return std::u16string(name.begin(), name.end());
}

// The full objects: a start needs what only the full level loads.
std::vector<ITask*> LoadFull(BenchKernel& kernel, std::vector<ITaskBasic*>& round) {
  test::TaskLoad load;
  const HRESULT hr = kernel.TaskMgr()->LoadTaskAsync(round.data(), static_cast<ULONG>(round.size()), 1, &load, 0);
  if (FAILED(hr)) Fail("LoadTaskAsync", hr);
  kernel.PumpUntil([&] { return load.done; });
  if (FAILED(load.result) || load.items.size() != round.size()) Fail("loading a round at the full level", load.result);
  return std::move(load.items);
}

void Rename(ITask* task, const std::u16string& name) {
  ITask3* named = nullptr;
  HRESULT hr = task->QueryInterface(IID_ITask3, reinterpret_cast<void**>(&named));
  if (FAILED(hr)) Fail("ITask3", hr);
  hr = named->ChangeName(name.c_str());
  named->Release();
  if (FAILED(hr)) Fail("ChangeName", hr);
}

template <class Change>
void ChangeEach(BenchKernel& kernel, const std::vector<ITaskBasic*>& round, const char* what, Change change) {
  for (ITaskBasic* basic : round) {
    HRESULT hr = E_PENDING;
    kernel.OwningThreadCall([&] { hr = change(basic); });
    if (FAILED(hr)) Fail(what, hr);
  }
  kernel.PumpPending();
}

void ChurnRound(BenchKernel& kernel, std::vector<ITaskBasic*>& round, size_t first) {
  std::vector<ITask*> tasks = LoadFull(kernel, round);
  StartTasks(kernel, round);
  StopTasks(kernel, round);
  for (size_t index = 0; index < tasks.size(); ++index) {
    kernel.OwningThreadCall([&] { Rename(tasks[index], RenamedName(first + index)); });
  }
  kernel.PumpPending();
  ChangeEach(kernel, round, "RemoveToRecycle", [](ITaskBasic* basic) { return basic->RemoveToRecycle(); });
  ChangeEach(kernel, round, "RecoverFromRecycle", [](ITaskBasic* basic) { return basic->RecoverFromRecycle(); });
  for (ITask* task : tasks) task->Release();
}

// Every task is back among all tasks and carries its churned name.
void CheckChurned(BenchKernel& kernel, ICategoryView* all, ICategoryView* recycled,
                  const std::vector<ITaskBasic*>& basics) {
  if (TaskCountOf(all) != basics.size() || TaskCountOf(recycled) != 0) Fail("the views after the churn");
  for (size_t index = 0; index < basics.size(); ++index) {
    ITask* task = nullptr;
    BSTR name = nullptr;
    if (FAILED(basics[index]->GetTask(&task)) || task == nullptr || FAILED(task->GetName(&name))) {
      Fail("reading a churned task's name");
    }
    const bool renamed = name != nullptr && std::u16string(name) == RenamedName(index);
    kernel.FreeString(name);
    task->Release();
    if (!renamed) Fail("task " + std::to_string(index) + " lost its new name");
  }
}

int Run(uint64_t tasks) {
  const ScriptedEngine engine;
  const auto folder = MakeBenchFolder("churn");
  MakeTemplateFolder(folder);
  AddStoredCopies(folder, tasks - 1);
  BenchKernel kernel;
  kernel.Start(folder);
  std::vector<ITaskBasic*> basics = LoadCategoriesAndTasks(kernel);
  if (basics.size() != tasks) Fail("the start-up load gave " + std::to_string(basics.size()) + " tasks");

  kernel.ResetLongestMessage();
  for (size_t first = 0; first < basics.size(); first += kRound) {
    std::vector<ITaskBasic*> round(basics.begin() + static_cast<ptrdiff_t>(first),
                                   basics.begin() + static_cast<ptrdiff_t>(std::min(first + kRound, basics.size())));
    ChurnRound(kernel, round, first);
  }
  WaitUntilSaved(kernel);
  const double longest = kernel.LongestMessageMs();
  ICategoryView* all = AggregateView(kernel, 0);
  ICategoryView* recycled = AggregateView(kernel, 4);
  CheckChurned(kernel, all, recycled, basics);
  all->Release();
  recycled->Release();
  PrintFigure("longest stall in churn, " + std::to_string(tasks) + " tasks", longest, 16, "ms", "<= 16 ms");
  for (ITaskBasic* basic : basics) basic->Release();
  kernel.Stop();
  return 0;
}

}  // namespace
}  // namespace tessary::bench

int main(int argc, char** argv) { return tessary::bench::RunWithTaskCount(argc, argv, 100000, tessary::bench::Run); }
