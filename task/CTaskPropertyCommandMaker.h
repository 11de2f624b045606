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
#include <string>

#include "tessary/WinTypes.h"

namespace QzGlobal {
class CCommand;
}

namespace QzTessary {

class CTaskExtra;

// The full-record properties that have a set-task-property command each.
enum class TaskFullProperty : uint32_t {
  kFailureErrorCode,
  kSpecialType,
  kOpenOnComplete,
  kVipResourceEnableNecessary,
  kConsumedVipSize,
  kForbidden,
  kCreationRequestType,
  kProductInfo,
  kOrigin,
};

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
  // The main object's properties.
  virtual HRESULT MakeSavePathCommand(uint64_t taskId, const std::u16string& path, CommandPtr& command) = 0;
  virtual HRESULT MakeNameCommand(uint64_t taskId, const std::u16string& name, CommandPtr& command) = 0;
  virtual HRESULT MakeDescriptionCommand(uint64_t taskId, const std::u16string& text, CommandPtr& command) = 0;
  virtual HRESULT MakeCompletionTimeCommand(uint64_t taskId, uint64_t completionTime, CommandPtr& command) = 0;
  virtual HRESULT MakeResourceSizeCommand(uint64_t taskId, uint64_t size, CommandPtr& command) = 0;
  virtual HRESULT MakeFileCreatedCommand(uint64_t taskId, BOOL created, CommandPtr& command) = 0;
  // The whole 2-bit AdditionFlag word.
  virtual HRESULT MakeAdditionFlagCommand(uint64_t taskId, uint32_t flags, CommandPtr& command) = 0;
  // TotalReceiveSize, TotalReceiveValidSize, TotalSendSize, DownloadingPeriod.
  virtual HRESULT MakeDataTransStatusCommand(uint64_t taskId, uint64_t receiveSize, uint64_t receiveValidSize,
                                             uint64_t sendSize, uint64_t downloadingPeriod,
                                             CommandPtr& command) = 0;

  // The full object's commands. A maker that has no command for one answers
  // E_NOTIMPL, and the change then stays in memory only.
  // A numeric full-record property (flags as 0 or 1).
  virtual HRESULT MakeFullPropertyCommand(uint64_t taskId, TaskFullProperty property, uint64_t value,
                                          CommandPtr& command) {
    (void)taskId, (void)property, (void)value, (void)command;
    return E_NOTIMPL;
  }
  // ProductInfo or Origin.
  virtual HRESULT MakeFullTextCommand(uint64_t taskId, TaskFullProperty property, const std::u16string& text,
                                      CommandPtr& command) {
    (void)taskId, (void)property, (void)text, (void)command;
    return E_NOTIMPL;
  }
  // TaskBase.UserData: the serialised user-data dictionary.
  virtual HRESULT MakeUserDataCommand(uint64_t taskId, const std::string& userData, CommandPtr& command) {
    (void)taskId, (void)userData, (void)command;
    return E_NOTIMPL;
  }
  // The proxy table and the block list with the seven channel totals are read
  // from the full object when the command is made.
  virtual HRESULT MakeProxyCommand(uint64_t taskId, CTaskExtra& extra, CommandPtr& command) {
    (void)taskId, (void)extra, (void)command;
    return E_NOTIMPL;
  }
  virtual HRESULT MakeBlockInfoCommand(uint64_t taskId, CTaskExtra& extra, CommandPtr& command) {
    (void)taskId, (void)extra, (void)command;
    return E_NOTIMPL;
  }

 protected:
  ~CTaskPropertyCommandMaker() = default;
};

}  // namespace QzTessary
