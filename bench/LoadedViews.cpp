/*
 * Takes a started kernel to loaded categories and tasks, then finds, reads and sorts its views for
 * the benchmarks. An asynchronous call is handed a callback object on the stack, and messages are
 * pumped until that object has its answer. A failure ends the program through Fail, so callers get
 * usable results without checking.
 */
#include "bench/LoadedViews.h"

#include "category/ICategoryMgr.h"
#include "examples/native_client/StackComObject.h"
#include "tests/host/TaskMgrCallbacks.h"

namespace tessary::bench {

namespace {

// Counts the Complete calls: the first comes at once, the second with the
// sort command's result.
class SortAnswers final : public example::StackComObject<ICategoryViewSortTaskCallback> {
 public:
  HRESULT Complete(ICategoryView*, HRESULT hr, ULONG) override {
    // Each call overwrites last, so after the second it holds the sort command's own result.
    last = hr;
    ++calls;
    return S_OK;
  }
  HRESULT last = E_PENDING;
  int calls = 0;
};

}  // namespace

std::vector<ITaskBasic*> LoadCategoriesAndTasks(BenchKernel& kernel) {
  test::CategoryLoad categories;
  HRESULT hr = kernel.CategoryMgr()->LoadInitiallyAsync(&categories, 0);
  if (FAILED(hr)) Fail("loading the categories", hr);
  kernel.PumpUntil([&] { return categories.done; });
  if (FAILED(categories.result)) Fail("the category load", categories.result);
  test::InitialLoad tasks;
  hr = kernel.TaskMgr()->LoadInitiallyAsync(&tasks, 0);
  if (FAILED(hr)) Fail("LoadInitiallyAsync", hr);
  kernel.PumpUntil([&] { return tasks.done; });
  if (FAILED(tasks.result)) Fail("the start-up load", tasks.result);
  return std::move(tasks.items);
}

ICategoryView* AggregateView(BenchKernel& kernel, ULONG type) {
  ICategoryView* view = nullptr;
  const HRESULT hr = kernel.CategoryMgr()->GetAggregateCategoryView(type, ~0u, &view);
  // Stricter than FAILED: a success code such as S_FALSE is refused too.
  if (hr != S_OK || view == nullptr) Fail("GetAggregateCategoryView " + std::to_string(type), hr);
  return view;
}

ULONG TaskCountOf(ICategoryView* view) {
  ULONG count = 0;
  const HRESULT hr = view->GetTaskCount(&count);
  if (FAILED(hr)) Fail("GetTaskCount", hr);
  return count;
}

std::vector<uint64_t> ViewOrder(ICategoryView* view) {
  const ULONG count = TaskCountOf(view);
  std::vector<uint64_t> ids;
  ids.reserve(count);
  // No messages are pumped between the count and the last read, so nothing dispatched here can
  // change the view midway.
  for (ULONG index = 0; index < count; ++index) {
    ITaskBasic* task = nullptr;
    ULONGLONG id = 0;
    if (FAILED(view->GetTask(index, &task)) || FAILED(task->GetId(&id))) Fail("reading a view's task");
    // Only the id is kept, so GetTask's reference goes back at once.
    task->Release();
    ids.push_back(id);
  }
  return ids;
}

void SortView(BenchKernel& kernel, ICategoryView* view, const std::vector<ULONG>& keys) {
  SortAnswers answers;
  HRESULT hr = E_PENDING;
  kernel.OwningThreadCall([&] { hr = view->SortTaskAsync(keys.data(), static_cast<ULONG>(keys.size()), &answers, 0); });
  if (hr != S_OK) Fail("SortTaskAsync (new keys expected)", hr);
  // answers lives on this stack, so returning after the first call would leave the second a dead
  // object.
  kernel.PumpUntil([&] { return answers.calls == 2; });
  // A sort done in memory posts a command without statements: S_FALSE.
  if (FAILED(answers.last)) Fail("the sort command", answers.last);
}

}  // namespace tessary::bench
