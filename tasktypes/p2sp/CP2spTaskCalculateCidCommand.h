#pragma once

// Computes the content id of a finished P2sp download from the file itself,
// when the engine reported none: the work reads the file (SavePath + Name)
// on a thread of its own, the completion hands the id to the task on the
// owning thread (CP2spTask::ApplyCalculatedCid). A file that cannot be read
// yields no id at all, so the task keeps its content id unknown rather than
// taking 20 zero bytes for one.
//
// Threads: DoWork on the command's thread (it touches only the path and the
// result); Create and the completion on the owning thread.

#include <memory>
#include <string>

#include "foundation/command/CommandCreatorT.h"
#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "foundation/util/CHash20.h"
#include "platform/com/ComPtr.h"
#include "tasktypes/p2sp/CP2spTask.h"

namespace QzTessary {

inline constexpr GUID P2SP_TASK_CALCULATE_CID_COMMAND_GUID =
    tessary::platform::MakeGuid("{97B3EB8F-D796-4C85-825F-A3EAC6575F2E}");

class CP2spTaskCalculateCidCommand final
    : public QzGlobal::CSimpleSingleThreadFreeCommandNoCallbackT<P2SP_TASK_CALCULATE_CID_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CP2spTaskCalculateCidCommand> {
 public:
  // S_OK with the command for `task`'s file; S_FALSE and no command when
  // the task knows its content id already; E_OUTOFMEMORY.
  static HRESULT Create(CP2spTask& task, std::unique_ptr<CP2spTaskCalculateCidCommand>& command);

  HRESULT DoWork() override;
  void InvokeCallback(HRESULT result) override;

 private:
  friend class QzGlobal::CCommandCreatorT<CP2spTaskCalculateCidCommand>;
  CP2spTaskCalculateCidCommand(CP2spTask& task, std::u16string path) : task_(&task), path_(std::move(path)) {}

  // Immutable after construction; the reference keeps the task alive.
  const tessary::platform::ComPtr<CP2spTask> task_;
  const std::u16string path_;
  // Written by DoWork, read by the completion after the thread ended.
  tessary::CHash20 cid_;
};

}  // namespace QzTessary
