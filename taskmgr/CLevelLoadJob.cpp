/*
 * Turns delivered rows into task objects, working through the segments in order with a segment
 * index and a row index. Step sends a task row to LoadTaskRow and an owned row to ReadOwnedRow. A
 * task whose type has owned rows waits in awaitingOwnedRows_ until the segment with those rows is
 * used up, so that segment must come after the one with the task rows. Finish then handles the
 * deferred tasks and closes the report.
 */
#include "taskmgr/CLevelLoadJob.h"

#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "tessary/Bstr.h"
#include "task/ITask.h"
#include "task/ITaskExtra.h"
#include "taskmgr/CLoadCommonColumns.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskRowReader.h"

namespace QzTessary {

namespace {

// Column 0 of every task row.
constexpr size_t kTaskIdColumn = 0;

// The type of the task rows of `kind`.
uint32_t TypeOfKind(LoadKind kind) {
  for (uint32_t type = TT_P2sp; type <= TT_Magnet; ++type)
    if (TaskRowKind(type) == kind) return type;
  return TT_Unknown;
}

uint64_t IdOf(CTask* main) { return main->GetBasic()->GetTaskId(); }

}  // namespace

CLevelLoadJob::CLevelLoadJob(CTaskMgr* taskMgr, std::vector<Segment> segments, std::vector<DeferredLoad> deferred,
                             std::unique_ptr<CLoadReporter> reporter, HRESULT result)
    : taskMgr_(taskMgr),
      segments_(std::move(segments)),
      deferred_(std::move(deferred)),
      reporter_(std::move(reporter)),
      result_(result) {}

bool CLevelLoadJob::Step() {
  // A loop, because a segment may have no rows at all; several such segments are closed in one
  // call.
  while (segment_ < segments_.size() && row_ == segments_[segment_].rows.size()) {
    Segment& done = segments_[segment_];
    // A kind other than the type's task row kind marks a segment of owned rows. It is finished
    // even when it delivered no rows, so tasks that own nothing are still reported.
    if (done.kind != TaskRowKind(done.type)) FinishOwnedRows(done);
    // Done with its rows: the segment's tasks lose their marks now.
    done.tasks.reset();
    ++segment_;
    row_ = 0;
  }
  if (segment_ == segments_.size()) return false;
  Segment& segment = segments_[segment_];
  // Freed once read, so no message frees a large load's rows at once.
  const std::unique_ptr<QzGlobal::CStorageValueVector> row = std::move(segment.rows[row_++]);
  // A null entry uses up a step but does not end the job.
  if (row == nullptr) return true;
  if (segment.kind != TaskRowKind(segment.type)) {
    ReadOwnedRow(segment, *row);
  } else if (tessary::platform::ComPtr<CTask> main = LoadTaskRow(segment.kind, segment.step, *row)) {
    CTaskRowReader* reader = taskMgr_->GetRowReader(segment.type);
    if (reader->GetOwnedRowKind() == kLoadKindNone)
      ReportLoaded(main.Get(), segment.step);
    else
      awaitingOwnedRows_[{segment.type, segment.step}][IdOf(main.Get())] = main;
  }
  // True even after the last row: the next call still has to close the segment and release its
  // marks.
  return true;
}

void CLevelLoadJob::ReadOwnedRow(const Segment& segment, const QzGlobal::CStorageValueVector& row) {
  CTaskRowReader* reader = taskMgr_->GetRowReader(segment.type);
  // Looked up by type and step, then by the owner id in the row. A row whose owner is not waiting,
  // for instance because its task row was ignored, is dropped.
  auto awaiting = awaitingOwnedRows_.find({segment.type, segment.step});
  if (reader == nullptr || awaiting == awaitingOwnedRows_.end()) return;
  auto owner = awaiting->second.find(static_cast<uint64_t>(row.GetInt64(reader->GetOwnerColumn())));
  if (owner != awaiting->second.end()) reader->ReadOwnedRow(owner->second.Get(), segment.step, row);
}

void CLevelLoadJob::FinishOwnedRows(const Segment& segment) {
  // Taken out of the map before reporting, so a later segment of the same type and step cannot
  // report these tasks again.
  auto awaiting = awaitingOwnedRows_.extract({segment.type, segment.step});
  CTaskRowReader* reader = taskMgr_->GetRowReader(segment.type);
  if (awaiting.empty() || reader == nullptr) return;
  for (const auto& [id, main] : awaiting.mapped()) {
    reader->FinishOwnedRows(main.Get(), segment.step);
    ReportLoaded(main.Get(), segment.step);
  }
}

// Finds the row's task in the cache and raises it as far as `step` asks. A row is ignored when its
// id is not cached, its type differs or an object cannot be created.
tessary::platform::ComPtr<CTask> CLevelLoadJob::LoadTaskRow(LoadKind kind, LoadStep step,
                                                            const QzGlobal::CStorageValueVector& row) {
  const uint64_t id = static_cast<uint64_t>(row.GetInt64(kTaskIdColumn));
  auto* task = dynamic_cast<CTaskBasic*>(taskMgr_->GetTaskCache().FindTask(id));
  const uint32_t type = TypeOfKind(kind);
  if (task == nullptr || task->GetTypeField() != type) return {};
  CTaskRowReader* reader = taskMgr_->GetRowReader(type);
  if (reader == nullptr) return {};
  tessary::platform::ComPtr<CTask> main(task->GetMain());
  size_t column = kTaskIdColumn + 1;
  if ((step & kLoadBasicToMain) != 0) {
    if (main) {
      // An existing main object is kept and its columns are stepped over, so the full columns are
      // read from the right place. With 10 common and 4 type columns, column would go from 1 to
      // 15.
      column += CLoadCommonColumns::kMainColumnCount + reader->GetMainColumnCount();
    } else {
      if (FAILED(reader->CreateMain(task, main)) || !main) return {};
      CLoadCommonColumns::ReadMain(main.Get(), row, column);
      reader->ReadMainColumns(main.Get(), row, column);
    }
  }
  if ((step & kLoadMainToFull) != 0) {
    // A full object is built on a main one, so a step that raises only to full needs the main
    // object to exist already.
    if (!main) return {};
    if (task->GetExtra() == nullptr) {
      tessary::platform::ComPtr<CTaskExtra> full;
      if (FAILED(reader->CreateFull(main.Get(), full)) || !full) return {};
      CLoadCommonColumns::ReadFull(full.Get(), row, column);
      if (FAILED(reader->ReadFullColumns(full.Get(), row, column))) {
        // Detaches the full object whose columns could not be read, so the task does not keep a
        // partly filled one.
        main->SetExtra(nullptr);
        return {};
      }
    }
  }
  return main;
}

void CLevelLoadJob::ReportLoaded(CTask* main, LoadStep step) {
  // Registered before the events fire, so listeners hear of a task that has already been through
  // registration.
  taskMgr_->RegisterTask(main->GetBasic());
  if ((step & kLoadBasicToMain) != 0) {
    tessary::platform::ComPtr<ITask> task;
    if (SUCCEEDED(main->GetTaskInterface(task.Out())) && task) taskMgr_->GetTaskEventFirer().FireLoaded(task.Get());
  }
  // The full object's COM face is its type's (CTaskExtraT).
  if (auto* extra = dynamic_cast<ITaskExtra*>(main->GetBasic()->GetExtra());
      extra != nullptr && (step & kLoadMainToFull) != 0)
    taskMgr_->GetFirers().taskExtra.FireLoaded(extra);
  reporter_->OnTaskLoaded(main);
}

void CLevelLoadJob::Finish() {
  for (const DeferredLoad& deferred : deferred_) {
    // The earlier load may have failed or ignored the task's row.
    if (deferred.task->GetLoadLevel() >= deferred.level) {
      reporter_->OnTaskLoaded(deferred.task->GetMain());
    } else {
      tessary::platform::LogCause("task load: a deferred task did not reach its level and is not reported");
    }
  }
  // Comes after the last task report and passes on the result given at construction, even if rows
  // were ignored or deferred tasks left out.
  reporter_->OnComplete(result_);
}

}  // namespace QzTessary
