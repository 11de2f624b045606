#pragma once

// The owning-thread half of a level load: builds the main and full objects
// of the delivered rows, one row per step, so the sliced work runner keeps
// each message short however many tasks one load raises. Each task that
// reached its level is registered, announced (ITaskEvent::OnLoaded and, for
// a full object, ITaskExtraEvent::OnLoaded) and reported, once. Finish
// reports the deferred tasks that the earlier load did raise (a task it
// could not raise is not reported) and then the end of the load. The tasks'
// load marks stay set until the job is done with their rows.
//
// A task of a type whose tasks own rows (Bt files, group sub-tasks) is
// reported after the statement of its own rows, not after its task row.
//
// Threads: owning thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "foundation/storage/StorageValueVector.h"
#include "taskmgr/CLoadPlan.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/CSlicedWorkRunner.h"

namespace QzTessary {

class CTask;
class CTaskMgr;

class CLevelLoadJob final : public CSlicedWorkRunner::Work {
 public:
  using Rows = std::vector<std::unique_ptr<QzGlobal::CStorageValueVector>>;

  // The rows of one executed load statement, with the tasks it was for.
  struct Segment {
    uint32_t type;
    LoadKind kind;
    LoadStep step;
    Rows rows;
    std::unique_ptr<CLoadTaskList> tasks;
  };

  // `result` is what the end of the load reports.
  CLevelLoadJob(CTaskMgr* taskMgr, std::vector<Segment> segments, std::vector<DeferredLoad> deferred,
                std::unique_ptr<CLoadReporter> reporter, HRESULT result);

  bool Step() override;
  void Finish() override;

 private:
  // The task of the row raised by `step`, or null when the row is ignored.
  tessary::platform::ComPtr<CTask> LoadTaskRow(LoadKind kind, LoadStep step, const QzGlobal::CStorageValueVector& row);
  void ReadOwnedRow(const Segment& segment, const QzGlobal::CStorageValueVector& row);
  // The tasks that waited for the owned rows of `segment` are finished and
  // reported, each once.
  void FinishOwnedRows(const Segment& segment);
  void ReportLoaded(CTask* main, LoadStep step);

  CTaskMgr* const taskMgr_;
  std::vector<Segment> segments_;
  const std::vector<DeferredLoad> deferred_;
  const std::unique_ptr<CLoadReporter> reporter_;
  const HRESULT result_;
  // Tasks whose objects are built and whose owned rows are still to come,
  // by type and step: each owned-row statement finishes only the tasks of
  // its own type and step, then forgets them.
  std::map<std::pair<uint32_t, LoadStep>, std::map<uint64_t, tessary::platform::ComPtr<CTask>>> awaitingOwnedRows_;
  size_t segment_ = 0;
  size_t row_ = 0;
};

}  // namespace QzTessary
