// CP2spTask's side of the content-id calculation (CP2spTaskCalculateCidCommand).

#include "task/commands/SetTaskCommands.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tasktypes/p2sp/CP2spTaskStatusDetail.h"
#include "tasktypes/p2sp/P2spTaskHooks.h"

namespace QzTessary {

void CP2spTask::ApplyCalculatedCid(const tessary::CHash20& cid) {
  P2spStatusMasks masks;
  // SetCidField is true only on a change, so an id the task already holds is neither written nor
  // announced again.
  if (SetCidField(cid.data()) && taskMgr_ != nullptr) {
    PersistTaskSetCommand<CSetTaskCidCommand>(*this, Bytes{cid.data(), 20});
    CP2spTaskStatusDetail* detail = GetP2spStatusDetail();
    if (detail != nullptr && detail->SetP2spFlag(CP2spTaskStatusDetail::kCidReceived, true))
      masks.p2sp |= kP2spDetailCidReceived;
  }
  // Same bit as kVerifiedCid in CP2spTaskEngine.cpp; the two must stay equal.
  constexpr uint32_t kCidVerifiedBit = 0;
  // Marked verified even when the field did not change.
  if (extra_ != nullptr && hooks_ != nullptr && hooks_->setPropertyVerified != nullptr)
    hooks_->setPropertyVerified(*extra_, kCidVerifiedBit);
  FireStatusMasks(masks);
}

}  // namespace QzTessary
