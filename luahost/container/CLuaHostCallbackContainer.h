#pragma once

// The handler slots of one callback object ("Complete" is always slot 0).
//
// Threads: the owning thread.

#include "luahost/container/CProfileCallback.h"
#include "luahost/container/LuaHostContainerBase.h"

namespace tessary::luahost {

class CLuaHostCallbackContainer : public LuaHostContainerBase<CProfileCallback> {
 public:
  using LuaHostContainerBase::LuaHostContainerBase;

  // Fills slots from the value at `index`: a function is slot 0's; a table
  // gives each slot its element at slot index + 1, else its field of the
  // slot's name, when that is a function. A slot the value does not name
  // keeps what it held. False, changing nothing, for any other value.
  // Raises no Lua error.
  bool SetFromLua(lua_State* L, int index);
};

}  // namespace tessary::luahost
