/*
 * Declares the maker that turns each task property change into a storage command. A call picks the
 * command type, converts the values and returns the new command through its last parameter,
 * together with a result code. Posting is left to the caller.
 */
#pragma once

// The maker the task manager uses unless a test sets another: each change
// becomes the set-property storage command of its row.
//
// Threads: owning thread only.

#include "task/CTaskPropertyCommandMaker.h"

namespace QzTessary {

// Holds no data members of its own, so a call depends only on its arguments and calls may come in
// any order.
class CStoredTaskPropertyCommandMaker final : public CTaskPropertyCommandMaker {
 public:
  // The status and its change time go into one command, so neither is stored without the other.
  HRESULT MakeStatusCommand(uint64_t taskId, uint32_t status, uint64_t statusChangeTime,
                            CommandPtr& command) override;
  HRESULT MakeUserReadCommand(uint64_t taskId, BOOL read, CommandPtr& command) override;
  HRESULT MakePlayableCommand(uint64_t taskId, BOOL playable, CommandPtr& command) override;
  HRESULT MakeRemovingToRecycleTimeCommand(uint64_t taskId, uint64_t removingToRecycleTime,
                                           uint64_t statusChangeTime, CommandPtr& command) override;
  HRESULT MakeTagValueCommand(uint64_t taskId, uint32_t tagValue, CommandPtr& command) override;
  HRESULT MakeSavePathCommand(uint64_t taskId, const std::u16string& path, CommandPtr& command) override;
  HRESULT MakeNameCommand(uint64_t taskId, const std::u16string& name, CommandPtr& command) override;
  HRESULT MakeDescriptionCommand(uint64_t taskId, const std::u16string& text, CommandPtr& command) override;
  HRESULT MakeCompletionTimeCommand(uint64_t taskId, uint64_t completionTime, CommandPtr& command) override;
  HRESULT MakeResourceSizeCommand(uint64_t taskId, uint64_t size, CommandPtr& command) override;
  HRESULT MakeFileCreatedCommand(uint64_t taskId, BOOL created, CommandPtr& command) override;
  HRESULT MakeAdditionFlagCommand(uint64_t taskId, uint32_t flags, CommandPtr& command) override;
  // Valid received precedes sent here, while the stored order is the reverse; the implementation
  // swaps them.
  HRESULT MakeDataTransStatusCommand(uint64_t taskId, uint64_t receiveSize, uint64_t receiveValidSize,
                                     uint64_t sendSize, uint64_t downloadingPeriod, CommandPtr& command) override;
  // Numeric properties only; a text property gives E_INVALIDARG.
  HRESULT MakeFullPropertyCommand(uint64_t taskId, TaskFullProperty property, uint64_t value,
                                  CommandPtr& command) override;
  // Accepts only product info and origin.
  HRESULT MakeFullTextCommand(uint64_t taskId, TaskFullProperty property, const std::u16string& text,
                              CommandPtr& command) override;
  HRESULT MakeUserDataCommand(uint64_t taskId, const std::string& userData, CommandPtr& command) override;
  // Can fail before a command is made, when the proxy table cannot be written.
  HRESULT MakeProxyCommand(uint64_t taskId, CTaskExtra& extra, CommandPtr& command) override;
  // Reads the block list and the channel totals from extra at the time of the call, so later
  // changes need a new command.
  HRESULT MakeBlockInfoCommand(uint64_t taskId, CTaskExtra& extra, CommandPtr& command) override;
};

}  // namespace QzTessary
