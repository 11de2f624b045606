/*
 * Sends the transfer counters of a task as one command, built in the lambda from the main record.
 */
#include "tasktypes/TransferCounters.h"

#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/PostTaskPropertyCommand.h"

namespace QzTessary {

void PersistTransferCounters(CTask& task) {
  // Without a record there is no task id to address the command to.
  if (task.GetBasic() == nullptr) return;
  const TaskMainData& data = task.GetMainData();
  // The lambda captures locals by reference, so it must run before this function returns.
  PostTaskPropertyCommand(task.GetTaskMgr(),
                          [&](CTaskPropertyCommandMaker& maker, CTaskPropertyCommandMaker::CommandPtr& command) {
                            return maker.MakeDataTransStatusCommand(task.GetBasic()->GetTaskId(), data.TotalReceiveSize,
                                                                    data.TotalReceiveValidSize, data.TotalSendSize,
                                                                    TaskElapsedSeconds(task), command);
                          });
}

}  // namespace QzTessary
