#pragma once

// Commits a new magnet task: its TaskBase row with the link as Url, then
// its MagnetTask row (id and link), so the task comes back at the next
// start.
//
// Threads: as CCreateTaskCommandBase.

#include <string>

#include "taskmgr/CCreateTaskCommandBase.h"

namespace QzTessary {

inline constexpr GUID CREATE_MAGNET_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{A7EA2C12-C90D-44AD-95B4-967FC26083CA}");

class CCreateMagnetTaskCommand final : public CCreateTaskCommandT<CREATE_MAGNET_TASK_COMMAND_GUID> {
 public:
  static constexpr int32_t kMagnetRowStatementId = 6;

  explicit CCreateMagnetTaskCommand(std::u16string magnetLink) : magnetLink_(std::move(magnetLink)) {}

 protected:
  void BindTypeColumns(CTask& task, CCreateTaskBaseParameter& taskBase) override;
  HRESULT AppendTypeRows(CTask& task) override;

 private:
  const std::u16string magnetLink_;
};

}  // namespace QzTessary
