#pragma once

// The listeners of one event sink, each known to the script by a cookie
// (bits 0-23 an index, 24-31 a generation, never 0), and the count of those
// attached, by which the sink decides when to attach or detach itself.
// Cookies belong to one container: a cookie of another sink's container
// names nothing here, or another listener.
//
// Threads: the owning thread; the cookie table takes its own lock.

#include "foundation/command/HandleTableT.h"
#include "luahost/container/CLuaHostEvent.h"
#include "luahost/container/LuaHostContainerBase.h"

namespace tessary::luahost {

class CLuaHostEventContainer : public LuaHostContainerBase<CLuaHostEvent> {
 public:
  using LuaHostContainerBase::LuaHostContainerBase;
  ~CLuaHostEventContainer() override;

  // The selector at `index` (a number: the event's index; else its name,
  // any case; a selector of neither kind raises the string check's
  // argument error before anything is made), the function at index + 1.
  // The cookie, or 0 when there is no such event or no function.
  DWORD AttachFromLua(lua_State* L, int index);
  // The listener of `reference` (kNoReference: the value on top, popped).
  // 0 for a null event, or when no cookie is left (nothing stays attached).
  DWORD Attach(lua_State* L, CLuaHostEvent* event, int reference);
  // The cookie at `index`; true when a listener was detached.
  bool DetachFromLua(lua_State* L, int index);
  bool Detach(DWORD cookie);

  unsigned AttachmentCount() const { return attachments_; }

 private:
  struct Attachment {
    CLuaHostEvent* event = nullptr;
    CLuaHostEvent::Position position{};
  };

  // Destroyed before the events (members go before the base).
  QzGlobal::CHandleTableT<Attachment> cookies_;
  unsigned attachments_ = 0;
};

}  // namespace tessary::luahost
