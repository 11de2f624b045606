/*
 * Converts task property changes into set-property storage commands. Each method casts its
 * arguments to the signed, text or byte types its command binds, and Make creates the command and
 * passes it back through the base pointer. The proxy and block-information methods first serialise
 * data taken from the task's extra into a local buffer and then bind a view of it. Nothing is
 * posted here: the caller receives the command and the result code, and must check the code before
 * using the command.
 */
#include "task/commands/CStoredTaskPropertyCommandMaker.h"

#include <vector>

#include "kernel/proxy/TaskProxyBlob.h"
#include "task/CTaskExtra.h"
#include "task/channel/TaskBlockList.h"
#include "task/commands/CSetTaskBlockInfoCommand.h"
#include "task/commands/SetTaskCommands.h"

namespace QzTessary {
namespace {

// Makes a command of type Cmd and hands it over as a plain command.
template <class Cmd, class... Values>
HRESULT Make(CTaskPropertyCommandMaker::CommandPtr& command, uint64_t taskId, Values... values) {
  // Create fills a pointer to the concrete type, so a local of that type is needed before the
  // conversion to the base pointer.
  std::unique_ptr<Cmd> made;
  HRESULT result = Cmd::Create(made, taskId, values...);
  // Moved whatever the result: when Create fails, made is still null, so the caller's pointer is
  // cleared and whatever command it held is destroyed.
  command = std::move(made);
  return result;
}

}  // namespace

HRESULT CStoredTaskPropertyCommandMaker::MakeStatusCommand(uint64_t taskId, uint32_t status,
                                                           uint64_t statusChangeTime, CommandPtr& command) {
  // The cast to int32_t keeps the 32 bits: a status of 0xFFFFFFFF is bound as -1 and gives the
  // same value when cast back. The change time travels in the same statement, so status and time
  // are replaced together when a newer status supersedes this one.
  return Make<CSetTaskStatusCommand>(command, taskId, static_cast<int32_t>(status),
                                     static_cast<int64_t>(statusChangeTime));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeUserReadCommand(uint64_t taskId, BOOL read, CommandPtr& command) {
  // BOOL is an integer type, so the comparison reduces it to 0 or 1: a read value of 5 is bound as
  // 1.
  return Make<CSetTaskUserReadCommand>(command, taskId, static_cast<int32_t>(read != FALSE));
}

HRESULT CStoredTaskPropertyCommandMaker::MakePlayableCommand(uint64_t taskId, BOOL playable, CommandPtr& command) {
  // Reduced to 0 or 1, as for the read flag.
  return Make<CSetTaskPlayableCommand>(command, taskId, static_cast<int32_t>(playable != FALSE));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeRemovingToRecycleTimeCommand(uint64_t taskId,
                                                                          uint64_t removingToRecycleTime,
                                                                          uint64_t statusChangeTime,
                                                                          CommandPtr& command) {
  // Both times are 64-bit values, so exchanging them would still compile. The recycle time must
  // come first and the status change time second, as statement 96 binds them.
  return Make<CSetTaskRemovingToRecycleTimeCommand>(command, taskId, static_cast<int64_t>(removingToRecycleTime),
                                                    static_cast<int64_t>(statusChangeTime));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeTagValueCommand(uint64_t taskId, uint32_t tagValue,
                                                             CommandPtr& command) {
  return Make<CSetTaskTagValueCommand>(command, taskId, static_cast<int32_t>(tagValue));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeSavePathCommand(uint64_t taskId, const std::u16string& path,
                                                             CommandPtr& command) {
  // Text is a view that does not own its characters, so path has to stay valid while Init binds
  // it; the caller's string does, as the command is created before this returns.
  return Make<CSetTaskSavePathCommand>(command, taskId, Text(path));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeNameCommand(uint64_t taskId, const std::u16string& name,
                                                         CommandPtr& command) {
  return Make<CSetTaskNameCommand>(command, taskId, Text(name));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeDescriptionCommand(uint64_t taskId, const std::u16string& text,
                                                                CommandPtr& command) {
  return Make<CSetTaskDescriptionCommand>(command, taskId, Text(text));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeCompletionTimeCommand(uint64_t taskId, uint64_t completionTime,
                                                                   CommandPtr& command) {
  return Make<CSetTaskCompletionTimeCommand>(command, taskId, static_cast<int64_t>(completionTime));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeResourceSizeCommand(uint64_t taskId, uint64_t size,
                                                                 CommandPtr& command) {
  // Sizes use the full 64 bits; a cast to int32_t would cut anything from 2 GB upwards.
  return Make<CSetTaskResourceSizeCommand>(command, taskId, static_cast<int64_t>(size));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeFileCreatedCommand(uint64_t taskId, BOOL created, CommandPtr& command) {
  return Make<CSetTaskFileCreatedCommand>(command, taskId, static_cast<int32_t>(created != FALSE));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeAdditionFlagCommand(uint64_t taskId, uint32_t flags,
                                                                 CommandPtr& command) {
  // The flags are bound as one whole word, so the caller passes the complete set and not just the
  // bits that changed.
  return Make<CSetTaskAdditionFlagCommand>(command, taskId, static_cast<int32_t>(flags));
}

// The statement binds received, sent, valid received, then the period.
HRESULT CStoredTaskPropertyCommandMaker::MakeDataTransStatusCommand(uint64_t taskId, uint64_t receiveSize,
                                                                    uint64_t receiveValidSize, uint64_t sendSize,
                                                                    uint64_t downloadingPeriod, CommandPtr& command) {
  // The parameters arrive as received, valid received, sent, but are bound as received, sent,
  // valid received. With 100, 90, 20 and a period of 5 the row gets 100, 20, 90, 5, then the task
  // id. All four have one type, so the compiler would not notice a wrong order.
  return Make<CSetTaskDataTransStatusCommand>(command, taskId, static_cast<int64_t>(receiveSize),
                                              static_cast<int64_t>(sendSize), static_cast<int64_t>(receiveValidSize),
                                              static_cast<int64_t>(downloadingPeriod));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeFullPropertyCommand(uint64_t taskId, TaskFullProperty property,
                                                                 uint64_t value, CommandPtr& command) {
  // Keeps only the low 32 bits, for the properties stored as 32-bit numbers. Flags among them are
  // not reduced to 0 or 1 here: a value of 2 is bound as 2.
  const auto number = static_cast<int32_t>(value);
  switch (property) {
    case TaskFullProperty::kFailureErrorCode:
      return Make<CSetTaskFailureErrorCodeCommand>(command, taskId, number);
    case TaskFullProperty::kSpecialType:
      return Make<CSetTaskSpecialTypeCommand>(command, taskId, number);
    case TaskFullProperty::kOpenOnComplete:
      return Make<CSetTaskOpenOnCompleteCommand>(command, taskId, number);
    case TaskFullProperty::kVipResourceEnableNecessary:
      return Make<CSetTaskVipResourceEnableNecessaryCommand>(command, taskId, number);
    case TaskFullProperty::kConsumedVipSize:
      // Takes value and not number: 5000000000 would shrink to 705032704 in 32 bits.
      return Make<CSetTaskConsumedVipSizeCommand>(command, taskId, static_cast<int64_t>(value));
    case TaskFullProperty::kForbidden:
      return Make<CSetTaskForbiddenCommand>(command, taskId, number);
    case TaskFullProperty::kCreationRequestType:
      return Make<CSetTaskCreationRequestTypeCommand>(command, taskId, number);
    case TaskFullProperty::kProductInfo:
    case TaskFullProperty::kOrigin:
      break;  // texts: MakeFullTextCommand
  }
  // Reached by the text properties and by any value outside the cases. The caller's command
  // pointer is left as it was, unlike a failure inside Make, which clears it.
  return E_INVALIDARG;
}

HRESULT CStoredTaskPropertyCommandMaker::MakeFullTextCommand(uint64_t taskId, TaskFullProperty property,
                                                             const std::u16string& text, CommandPtr& command) {
  // The mirror of MakeFullPropertyCommand: only the two text properties are accepted here, and a
  // numeric one falls through to E_INVALIDARG.
  if (property == TaskFullProperty::kProductInfo) return Make<CSetTaskProductInfoCommand>(command, taskId, Text(text));
  if (property == TaskFullProperty::kOrigin) return Make<CSetTaskOriginCommand>(command, taskId, Text(text));
  return E_INVALIDARG;
}

HRESULT CStoredTaskPropertyCommandMaker::MakeUserDataCommand(uint64_t taskId, const std::string& userData,
                                                             CommandPtr& command) {
  // The wrapper type matters: it is the value type CSetTaskUserDataCommand is declared with, and
  // it selects how the bytes are bound.
  return Make<CSetTaskUserDataCommand>(command, taskId, NulTerminatedBlob{userData});
}

// A password that cannot be protected leaves nothing to store: the column
// keeps what it held rather than a proxy without its password.
HRESULT CStoredTaskPropertyCommandMaker::MakeProxyCommand(uint64_t taskId, CTaskExtra& extra, CommandPtr& command) {
  std::vector<uint8_t> column;
  HRESULT written = TaskProxyBlob::Write(extra.GetProxyTable(), column);
  // Returns before any command is made, so command keeps its earlier content. Only failure codes
  // stop here; other success codes go on to the write.
  if (FAILED(written)) return written;
  return Make<CSetTaskProxyCommand>(command, taskId, Bytes(column));
}

HRESULT CStoredTaskPropertyCommandMaker::MakeBlockInfoCommand(uint64_t taskId, CTaskExtra& extra,
                                                              CommandPtr& command) {
  // The blob is a named local because Bytes only views it; it has to outlive the Create call
  // inside Make.
  const std::vector<uint8_t> blob = WriteTaskBlockList(extra.GetBlockList());
  const CTaskExtra::ChannelSizes& totals = extra.GetTotalReceiveSizes();
  auto size = [&](size_t channel) { return static_cast<int64_t>(totals[channel]); };
  // Position gives the meaning: totals[0] becomes origin, totals[1] p2p, and so on to totals[6] as
  // freeDcdn. Reordering either the channel indexes or the struct's fields would store totals
  // under the wrong channel without a compile error.
  const ChannelReceiveSizes sizes{size(0), size(1), size(2), size(3), size(4), size(5), size(6)};
  return Make<CSetTaskBlockInfoCommand>(command, taskId, Bytes(blob), sizes);
}

}  // namespace QzTessary
