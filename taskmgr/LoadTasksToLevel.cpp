/*
 * Lets callers use two functions in place of a reporter object. The outcome is shared between the
 * command's FunctionReporter and LoadTasksToLevel, so either side can report the end and the first
 * one to do so wins.
 */
#include "taskmgr/LoadTasksToLevel.h"

#include <memory>

#include "task/CTaskBasic.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrLoadTaskCommand.h"

namespace QzTessary {

namespace {

struct LoadOutcome {
  std::function<void(HRESULT)> done;
  std::function<void(CTask*)> each;
  bool reported = false;
  void Complete(HRESULT result) {
    if (reported) return;
    // Set before done runs, so a Complete reached from inside done is ignored.
    reported = true;
    if (done) done(result);
  }
};

class FunctionReporter final : public CLoadReporter {
 public:
  explicit FunctionReporter(std::shared_ptr<LoadOutcome> outcome) : outcome_(std::move(outcome)) {}
  void OnTaskLoaded(CTask* main) override {
    if (outcome_->each && main != nullptr) outcome_->each(main);
  }
  void OnComplete(HRESULT result) override { outcome_->Complete(result); }

 private:
  const std::shared_ptr<LoadOutcome> outcome_;
};

}  // namespace

void LoadTasksToLevel(CTaskMgr& taskMgr, const std::vector<CTaskBasic*>& tasks, bool full,
                      std::function<void(HRESULT)> done, std::function<void(CTask*)> each) {
  auto outcome = std::make_shared<LoadOutcome>(LoadOutcome{std::move(done), std::move(each)});
  if (tasks.empty()) {
    outcome->Complete(S_OK);
    return;
  }
  // Converting a CTaskBasic pointer to ITaskBasic may change its address, so the elements are
  // converted one by one.
  std::vector<ITaskBasic*> faces(tasks.begin(), tasks.end());
  auto command = std::make_unique<CTaskMgrLoadTaskCommand>(std::make_unique<FunctionReporter>(outcome));
  const HRESULT initialised =
      command->Init(&taskMgr, faces.data(), static_cast<ULONG>(faces.size()), full ? 1 : 0);
  if (initialised != S_OK) {
    // For S_FALSE, Init has already reported and the flag drops this call. A failure such as
    // E_INVALIDARG was not reported, so done hears it here.
    outcome->Complete(SUCCEEDED(initialised) ? S_OK : initialised);
    return;
  }
  CTaskMgrLoadTaskCommand::Post(std::move(command));
}

}  // namespace QzTessary
