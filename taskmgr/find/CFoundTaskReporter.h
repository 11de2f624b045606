#pragma once

// The last step of a batch find: the found tasks are raised to the main
// level by a level load; each one is reported as it gets there, and the
// find completes with S_OK, S_FALSE when nothing was reported, or the
// failure of the load.
//
// Threads: owning thread only.

#include <functional>
#include <memory>
#include <vector>

#include "taskmgr/CLoadReporter.h"

struct ITask;
struct ITaskBasic;

namespace QzTessary {

class CTaskMgr;

class CFoundTaskReporter final : public CLoadReporter {
 public:
  // Reports one loaded task to the caller; answers how many reports it made.
  using ReportTask = std::function<size_t(CTask* main, ITask* task)>;
  using Complete = std::function<void(HRESULT result)>;

  CFoundTaskReporter(ReportTask report, Complete complete)
      : report_(std::move(report)), complete_(std::move(complete)) {}

  // Loads `tasks` and reports them through `reporter`; whatever happens, the
  // find completes exactly once.
  static void LoadAndReport(CTaskMgr* taskMgr, std::vector<ITaskBasic*> tasks,
                            std::unique_ptr<CFoundTaskReporter> reporter);

  void OnTaskLoaded(CTask* main) override;
  void OnComplete(HRESULT result) override;

 private:
  ReportTask report_;
  Complete complete_;
  size_t reported_ = 0;
};

}  // namespace QzTessary
