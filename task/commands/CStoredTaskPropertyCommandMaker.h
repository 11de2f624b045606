#pragma once

// The maker the task manager uses unless a test sets another: each change
// becomes the set-property storage command of its row.
//
// Threads: owning thread only.

#include "task/CTaskPropertyCommandMaker.h"

namespace QzTessary {

class CStoredTaskPropertyCommandMaker final : public CTaskPropertyCommandMaker {
 public:
  HRESULT MakeStatusCommand(uint64_t taskId, uint32_t status, uint64_t statusChangeTime,
                            CommandPtr& command) override;
  HRESULT MakeUserReadCommand(uint64_t taskId, BOOL read, CommandPtr& command) override;
  HRESULT MakePlayableCommand(uint64_t taskId, BOOL playable, CommandPtr& command) override;
  HRESULT MakeRemovingToRecycleTimeCommand(uint64_t taskId, uint64_t removingToRecycleTime,
                                           uint64_t statusChangeTime, CommandPtr& command) override;
  HRESULT MakeTagValueCommand(uint64_t taskId, uint32_t tagValue, CommandPtr& command) override;
};

}  // namespace QzTessary
