#pragma once
// The firer of the VIP accelerate task-map manager.
// Each Fire operation calls its event on every attached sink (see
// CEventFirerT) and answers S_OK; timed ones are counted into the
// statistics section. Owning thread only.

#include "foundation/event/EventFirerT.h"
#include "foundation/event/StatisticsLayout.h"
#include "foundation/event/VipAccelerateTaskMapMgrEvent.h"

namespace QzGlobal {

class CVipAccelerateTaskMapMgrEventFirer : public CEventFirerT<IVipAccelerateTaskMapMgrEvent> {
 public:
  HRESULT FireAccelerateTaskMapLoaded(IVipAccelerateTaskMapMgr* manager) { return Fire(&IVipAccelerateTaskMapMgrEvent::OnAccelerateTaskMapLoaded, manager); }
};

}  // namespace QzGlobal
