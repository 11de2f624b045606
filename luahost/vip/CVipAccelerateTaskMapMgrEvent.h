#pragma once

// The native object of a script's VIP task-map manager object: a counted
// sink of the manager's "AccelerateTaskMapLoaded" event with listeners of
// its own, and the manager it wraps (null when creating it failed). Each
// push makes a new one, so every script object has its own listeners.
//
// The script's object holds one reference; the manager's firer holds
// another while the object is attached and while it fires. So collecting
// the script's object in the middle of its own event frees nothing that
// the firer still uses.
//
// Threads: the owning thread.

#include "foundation/event/VipAccelerateTaskMapMgrEvent.h"
#include "kernel/vip/IVipAccelerateTaskMapMgr.h"
#include "luahost/sink/CLuaEventSink.h"

extern "C" {
#include <lua5.1/lua.h>
}

namespace tessary::luahost {

class CVipAccelerateTaskMapMgrEvent final : public CLuaEventSink<IVipAccelerateTaskMapMgrEvent> {
 public:
  // Pushes a new object over `manager` (which may be null) as a script
  // manager object; nil when no memory is left.
  static void Push(lua_State* L, IVipAccelerateTaskMapMgr* manager);

  ULONG AddRef() override { return ++count_; }
  ULONG Release() override;

  IVipAccelerateTaskMapMgr* Manager() const { return manager_; }

  HRESULT OnAccelerateTaskMapLoaded(IVipAccelerateTaskMapMgr* manager) override;

  // The collector of the script's object: withdraws from the manager
  // whether attached or not, gives the manager and the script's reference up.
  static int Collect(lua_State* L);

 private:
  explicit CVipAccelerateTaskMapMgrEvent(IVipAccelerateTaskMapMgr* manager);
  ~CVipAccelerateTaskMapMgrEvent() override;

  ULONG count_ = 1;  // the script's object
  IVipAccelerateTaskMapMgr* manager_;
};

}  // namespace tessary::luahost
