/*
 * Turns the kernel's asynchronous start and stop into calls that return once every task has
 * answered. New tasks are created and committed one by one, looked up by id and then started
 * together. Starting and stopping share one helper, which sends all requests first and then pumps
 * the kernel's messages until the answers match the number of tasks.
 */
#include "bench/TaskRuns.h"

#include "bench/StoredTasks.h"
#include "examples/native_client/StackComObject.h"

namespace tessary::bench {

namespace {

// The single Complete serves both callback interfaces, so one object can count either kind of
// answer.
class StartStopAnswers final
    : public example::StackComObject<ITaskBasicStartCallback, ITaskBasicStopCallback> {
 public:
  HRESULT Complete(ITaskBasic*, HRESULT result, ULONG) override {
    if (FAILED(result)) Fail("starting or stopping a task", result);
    ++answered;
    return S_OK;
  }
  size_t answered = 0;
};

template <class Ask>
void AskEach(BenchKernel& kernel, const std::vector<ITaskBasic*>& tasks, const char* what, Ask ask) {
  StartStopAnswers answers;
  for (ITaskBasic* task : tasks) {
    const HRESULT hr = ask(task, answers);
    if (FAILED(hr)) Fail(what, hr);
  }
  // The answers object lives on this stack and must outlast every request, hence the wait for all.
  kernel.PumpUntil([&] { return answers.answered == tasks.size(); });
}

}  // namespace

std::vector<ITaskBasic*> StartNewTasks(BenchKernel& kernel, size_t count) {
  std::vector<ITaskBasic*> tasks;
  for (size_t index = 0; index < count; ++index) {
    ITaskBasic* basic = nullptr;
    const HRESULT hr = kernel.TaskMgr()->GetTaskFromId(CreateCommittedTask(kernel, u"running"), &basic);
    if (FAILED(hr)) Fail("GetTaskFromId", hr);
    // The reference from GetTaskFromId passes to the caller with the vector.
    tasks.push_back(basic);
  }
  StartTasks(kernel, tasks);
  return tasks;
}

void StartTasks(BenchKernel& kernel, const std::vector<ITaskBasic*>& tasks) {
  AskEach(kernel, tasks, "Start", [](ITaskBasic* task, StartStopAnswers& answers) {
    return task->Start(FALSE, &answers, 0);
  });
}

void StopTasks(BenchKernel& kernel, const std::vector<ITaskBasic*>& tasks) {
  AskEach(kernel, tasks, "Stop", [](ITaskBasic* task, StartStopAnswers& answers) { return task->Stop(&answers, 0); });
}

ULONG StatusOf(ITaskBasic* task) {
  ULONG status = 0;
  const HRESULT hr = task->GetStatus(&status);
  if (FAILED(hr)) Fail("GetStatus", hr);
  return status;
}

}  // namespace tessary::bench
