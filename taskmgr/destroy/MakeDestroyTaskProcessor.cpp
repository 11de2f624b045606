/*
 * Maps a task's type field to a newly made remover, which the caller owns.
 */
#include "taskmgr/destroy/MakeDestroyTaskProcessor.h"

#include "task/TaskStatus.h"
#include "taskmgr/destroy/CDestroyBtTaskProcessor.h"
#include "taskmgr/destroy/CDestroyFilelessTaskProcessor.h"
#include "taskmgr/destroy/CDestroySingleFileTaskProcessor.h"

namespace QzTessary {

std::unique_ptr<CDestroyTaskProcessor> MakeDestroyTaskProcessor(CTaskBasic* task) {
  switch (task->GetTypeField()) {
    case TT_P2sp:
      return std::make_unique<CDestroyP2spTaskProcessor>(task);
    case TT_Bt:
      return std::make_unique<CDestroyBtTaskProcessor>(task);
    case TT_Emule:
      return std::make_unique<CDestroyEmuleTaskProcessor>(task);
    case TT_Group:
      return std::make_unique<CDestroyGroupTaskProcessor>(task);
    case TT_Magnet:
      return std::make_unique<CDestroyMagnetTaskProcessor>(task);
    default:
      // The file removal calls each remover in the map without a null test, so a caller has to
      // drop a null answer rather than store it.
      return nullptr;
  }
}

}  // namespace QzTessary
