/*
 * Keeps the Bt figures of the status view and lists the files being transferred. SetBtFigures
 * stores an answer's figures and returns the bits of those that changed, which the getters then
 * serve. The file list is not stored: it is gathered from the task's full object on each call, and
 * the caller returns the array through FreeP2spTransferingFileArray.
 */
#include "tasktypes/bt/CBtTaskStatusDetail.h"

#include <vector>

#include "task/SetIfChanged.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/CBtTaskExtra.h"
#include "tasktypes/bt/PositionArray.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CBtTaskStatusDetail::InterfaceMap() {
  using tessary::platform::InterfaceEntryFor;
  // The base interface id is answered with the same Bt interface, so callers that know only the
  // common view get this object too.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      InterfaceEntryFor<CBtTaskStatusDetail, IBtTaskStatusDetail>(),
      InterfaceEntryFor<CBtTaskStatusDetail, IBtTaskStatusDetail>(IID_ITaskStatusDetail),
      tessary::platform::ImplementationEntry<CTaskStatusDetail>(),
  };
  return kMap;
}

// On a new object, figures of 3 and 10 give 0x23: both resource counts, plus the grade going from
// 0 to 1. The same figures again give 0, and 4 and 10 then give 0x1.
uint32_t CBtTaskStatusDetail::SetBtFigures(uint32_t usingResources, uint32_t totalResources) {
  uint32_t mask = 0;
  if (AssignIfChanged(usingResourceCount_, usingResources)) mask |= kBtDetailUsingResourceCount;
  if (AssignIfChanged(totalResourceCount_, totalResources)) mask |= kBtDetailTotalResourceCount;
  // No engine here reports peers: the counts stay 0 and the grade 1.
  if (AssignIfChanged(connectedSeedPeers_, 0u)) mask |= kBtDetailConnectedSeedPeers;
  if (AssignIfChanged(connectedBtPeers_, 0u)) mask |= kBtDetailConnectedBtPeers;
  if (AssignIfChanged(totalBtPeers_, 0u)) mask |= kBtDetailTotalBtPeers;
  if (AssignIfChanged(healthyGrade_, 1u)) mask |= kBtDetailHealthyGrade;
  return mask;
}

HRESULT CBtTaskStatusDetail::GetP2spTransferingFile(ULONG** positions, ULONG* count) {
  // The array pointer must come in null, so that an array not yet freed is not lost.
  if (positions == nullptr || *positions != nullptr || count == nullptr) return E_INVALIDARG;
  *count = 0;
  auto* task = static_cast<CBtTask*>(task_);
  CBtTaskExtra* extra = task != nullptr ? task->GetBtExtra() : nullptr;
  // Without a full object there are no files to ask; the count has already been set to 0.
  if (extra == nullptr) return E_FAIL;
  std::vector<ULONG> found;
  for (uint32_t position = 0; position < extra->GetFileSlotCount(); ++position) {
    CBtFile* file = extra->GetFileAt(position, false);
    // Slots can be empty and are skipped, not filled. The test is for S_OK itself because S_FALSE
    // is a success code too and would pass a SUCCEEDED check.
    if (file != nullptr && file->IsP2spTransfering() == S_OK) found.push_back(position);
  }
  PositionsToOut(found, positions, count);
  return S_OK;
}

HRESULT CBtTaskStatusDetail::FreeP2spTransferingFileArray(ULONG* positions) {
  // A null pointer is accepted, as delete[] ignores it.
  delete[] positions;
  return S_OK;
}

}  // namespace QzTessary
