#pragma once

// Commits a new P2sp task: its TaskBase row with the URLs, hashes and naming
// type, then its P2spTask row (statement 1), in the base's one savepoint.
// The full object's values come through the type's hooks; without them the
// rows hold the full object's defaults.
//
// Threads: as CCreateTaskCommandBase.

#include "taskmgr/CCreateTaskCommandBase.h"

namespace QzTessary {

inline constexpr GUID CREATE_P2SP_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{B3C729E2-A0F7-4EAE-B3AF-0100BFB45701}");

class CCreateP2spTaskCommand final : public CCreateTaskCommandT<CREATE_P2SP_TASK_COMMAND_GUID> {
 public:
  static constexpr int32_t kP2spRowStatementId = 1;

  // Init takes a CP2spTask.

 protected:
  void BindTypeColumns(CTask& task, CCreateTaskBaseParameter& taskBase) override;
  HRESULT AppendTypeRows(CTask& task) override;

 private:
  // Owned by the command once appended; bound again by the full object's hook.
  CCreateTaskBaseParameter* taskBase_ = nullptr;
};

}  // namespace QzTessary
