#pragma once

// Commits a new Emule task: its TaskBase row with the link, reference URL,
// hashes and statistics reference URL, then its EmuleTask row (statement 4:
// file hash and configuration folder), in the base's one savepoint.
//
// Threads: as CCreateTaskCommandBase.

#include "taskmgr/CCreateTaskCommandBase.h"

namespace QzTessary {

inline constexpr GUID CREATE_EMULE_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{C7F8D168-0298-4D0A-8623-334EB9EACD31}");

class CCreateEmuleTaskCommand final : public CCreateTaskCommandT<CREATE_EMULE_TASK_COMMAND_GUID> {
 public:
  static constexpr int32_t kEmuleRowStatementId = 4;

  // Init takes a CEmuleTask.

 protected:
  void BindTypeColumns(CTask& task, CCreateTaskBaseParameter& taskBase) override;
  HRESULT AppendTypeRows(CTask& task) override;
};

}  // namespace QzTessary
