#pragma once

// Makes the set-task-property storage commands that the task objects post
// when a stored task changes. The task manager holds the maker; each Make
// creates and initialises one command for the task id with the new values,
// and answers S_OK with the command, or the initialisation's failure with no
// command.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>

#include "tessary/WinTypes.h"

namespace QzGlobal {
class CCommand;
}

namespace QzTessary {

class CTaskPropertyCommandMaker {
 public:
  using CommandPtr = std::unique_ptr<QzGlobal::CCommand>;

  // Status and StatusChangeTime.
  virtual HRESULT MakeStatusCommand(uint64_t taskId, uint32_t status, uint64_t statusChangeTime,
                                    CommandPtr& command) = 0;
  virtual HRESULT MakeUserReadCommand(uint64_t taskId, BOOL read, CommandPtr& command) = 0;
  virtual HRESULT MakePlayableCommand(uint64_t taskId, BOOL playable, CommandPtr& command) = 0;
  // RemovingToRecycleTime and StatusChangeTime.
  virtual HRESULT MakeRemovingToRecycleTimeCommand(uint64_t taskId, uint64_t removingToRecycleTime,
                                                   uint64_t statusChangeTime, CommandPtr& command) = 0;
  virtual HRESULT MakeTagValueCommand(uint64_t taskId, uint32_t tagValue, CommandPtr& command) = 0;

 protected:
  ~CTaskPropertyCommandMaker() = default;
};

}  // namespace QzTessary
