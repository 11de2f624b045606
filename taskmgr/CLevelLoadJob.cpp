#include "taskmgr/CLevelLoadJob.h"

#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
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

}  // namespace

CLevelLoadJob::CLevelLoadJob(CTaskMgr* taskMgr, std::vector<Segment> segments, std::vector<DeferredLoad> deferred,
                             std::unique_ptr<CLoadReporter> reporter, HRESULT result)
    : taskMgr_(taskMgr),
      segments_(std::move(segments)),
      deferred_(std::move(deferred)),
      reporter_(std::move(reporter)),
      result_(result) {}

bool CLevelLoadJob::Step() {
  while (segment_ < segments_.size() && row_ == segments_[segment_].rows.size()) {
    // Done with its rows: the segment's tasks lose their marks now.
    segments_[segment_].tasks.reset();
    ++segment_;
    row_ = 0;
  }
  if (segment_ == segments_.size()) return false;
  Segment& segment = segments_[segment_];
  if (const QzGlobal::CStorageValueVector* row = segment.rows[row_++].get()) {
    if (tessary::platform::ComPtr<CTask> main = LoadTaskRow(segment.kind, segment.step, *row))
      ReportLoaded(main.Get(), segment.step);
  }
  return true;
}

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
      column += CLoadCommonColumns::kMainColumnCount + reader->GetMainColumnCount();
    } else {
      if (FAILED(reader->CreateMain(task, main)) || !main) return {};
      CLoadCommonColumns::ReadMain(main.Get(), row, column);
      reader->ReadMainColumns(main.Get(), row, column);
    }
  }
  if ((step & kLoadMainToFull) != 0) {
    if (!main) return {};
    if (task->GetExtra() == nullptr) {
      tessary::platform::ComPtr<CTaskExtra> full;
      if (FAILED(reader->CreateFull(main.Get(), full)) || !full) return {};
      CLoadCommonColumns::ReadFull(full.Get(), row, column);
      if (FAILED(reader->ReadFullColumns(full.Get(), row, column))) {
        main->SetExtra(nullptr);
        return {};
      }
    }
  }
  return main;
}

void CLevelLoadJob::ReportLoaded(CTask* main, LoadStep step) {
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
  reporter_->OnComplete(result_);
}

}  // namespace QzTessary
