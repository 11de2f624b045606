#include "task/commands/CStoredTaskPropertyCommandMaker.h"

#include "task/commands/SetTaskCommands.h"

namespace QzTessary {
namespace {

// Makes a command of type Cmd and hands it over as a plain command.
template <class Cmd, class... Values>
HRESULT Make(CTaskPropertyCommandMaker::CommandPtr& command, uint64_t taskId, Values... values) {
  std::unique_ptr<Cmd> made;
  HRESULT result = Cmd::Create(made, taskId, values...);
  command = std::move(made);
  return result;
}

}  // namespace

HRESULT CStoredTaskPropertyCommandMaker::MakeStatusCommand(uint64_t taskId, uint32_t status,
                                                           uint64_t statusChangeTime, CommandPtr& command) {
  return Make<CSetTaskStatusCommand>(command, taskId, static_cast<int32_t>(status),
                                     static_cast<int64_t>(statusChangeTime));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeUserReadCommand(uint64_t taskId, BOOL read, CommandPtr& command) {
  return Make<CSetTaskUserReadCommand>(command, taskId, static_cast<int32_t>(read != FALSE));
}

HRESULT CStoredTaskPropertyCommandMaker::MakePlayableCommand(uint64_t taskId, BOOL playable, CommandPtr& command) {
  return Make<CSetTaskPlayableCommand>(command, taskId, static_cast<int32_t>(playable != FALSE));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeRemovingToRecycleTimeCommand(uint64_t taskId,
                                                                          uint64_t removingToRecycleTime,
                                                                          uint64_t statusChangeTime,
                                                                          CommandPtr& command) {
  return Make<CSetTaskRemovingToRecycleTimeCommand>(command, taskId, static_cast<int64_t>(removingToRecycleTime),
                                                    static_cast<int64_t>(statusChangeTime));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeTagValueCommand(uint64_t taskId, uint32_t tagValue,
                                                             CommandPtr& command) {
  return Make<CSetTaskTagValueCommand>(command, taskId, static_cast<int32_t>(tagValue));
}

}  // namespace QzTessary
