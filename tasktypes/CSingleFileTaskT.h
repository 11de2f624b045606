#pragma once

// The main object of a task that downloads one file through one engine task
// (P2sp, Emule), over its type interface I: the poll and the opening steps
// of each engine answer, with the state they keep between answers (the
// persist-after flag, the answer tick, the run's speed meter, the engine's
// last file name). The type's class gives the rest of the answer.
//
// Threads: owning thread only; engine answers arrive there too.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/file/PathGuard.h"
#include "platform/time/TimeFunctions.h"
#include "sdk/include/DownloadEngine.h"
#include "task/CTaskExtra.h"
#include "task/CTaskT.h"
#include "task/speed/CSpeedElement.h"
#include "tasktypes/SingleFileEngineAnswer.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

template <class I>
class CSingleFileTaskT : public CTaskT<I> {
 public:
  // Only with an engine task, and not while the task is being destroyed:
  // it could not take the answer. `persistAfter` asks for the counters to be
  // stored after the answer.
  void QueryEngineInfo(BOOL persistAfter) override {
    if (!this->HasEngineTask() || this->destroying_) return;
    if (persistAfter) persistAfterAnswer_ = true;
    PostEngineInfoQuery(*this);
  }

  // The engine answer; `result` 0 with `info` is one, anything else fails
  // the task.
  virtual void ApplyEngineTaskInfo(int result, const QZTaskInfo* info, const QZTaskFlow* flow,
                                   const QZTaskIndex* index) = 0;

 protected:
  // Every full object is a CTaskExtraT, which answers ITaskExtra.
  HRESULT GetExtraInterface(ITaskExtra** extra) override {
    if (this->extra_ == nullptr) return KRN_E_TASK_EXTRA_NOT_LOADED;
    auto* face = dynamic_cast<ITaskExtra*>(this->extra_);
    if (face == nullptr) return E_NOINTERFACE;
    face->AddRef();
    *extra = face;
    return S_OK;
  }

  // ITask::IsContinuable: both temporary files (`tempFilesExist`) exist
  // beside SavePath + Name; a "no" is tested again after the next engine
  // start.
  HRESULT AnswerContinuable(BOOL (*tempFilesExist)(const std::u16string&)) {
    if (this->continuableState_ == CTask::kContinuableUntested) {
      const TaskMainData& data = this->GetMainData();
      std::optional<std::u16string> base = tessary::platform::JoinInsideFolder(data.SavePath, data.Name);
      const bool both = base.has_value() && tempFilesExist(*base);
      this->continuableState_ = both ? CTask::kContinuable : CTask::kNotContinuable;
    }
    return this->continuableState_ == CTask::kContinuable ? S_OK : S_FALSE;
  }

  // The opening steps of an answer: false when it is not to be taken, and
  // when the engine refused the query (the task then failed). On true
  // `persistAfter` holds the flag the poll set, which is cleared. The caller
  // holds a reference on the task for the whole answer: failing it deletes
  // the engine task, which may drop every other one.
  bool BeginEngineAnswer(int result, const QZTaskInfo* info, bool& persistAfter) {
    if (!IsEngineAnswerWanted(*this)) return false;
    persistAfter = std::exchange(persistAfterAnswer_, false);
    lastAnswerTick_ = ::GetTickCount();
    if (result == 0 && info != nullptr) return true;
    lastAnswerTick_ = 0;
    FailOnRefusedEngineQuery(*this, result);
    return false;
  }

  // Owning thread only.
  CSpeedElement speedMeter_;
  // The engine's file name of the latest answer.
  std::u16string lastEngineFileName_;
  // GetTickCount of the latest engine answer; 0 after a refused query.
  uint32_t lastAnswerTick_ = 0;

 private:
  // Store the counters after the next answer (the manager's tick asks).
  bool persistAfterAnswer_ = false;
};

}  // namespace QzTessary
