#include "luahost/frame/CLuaHolder.h"

#include <new>

#include "luahost/frame/LunarisImports.h"

namespace tessary::luahost {

void PushLuaObject(lua_State* L, const char* className, IUnknown* pointer) {
  // No exception may leave here: pushes run inside Lua methods and sinks.
  auto* holder = new (std::nothrow) CLuaHolder(pointer);
  if (holder == nullptr) {
    lua_pushnil(L);
  } else if (QZLRT_PushQZObject(L, className, holder) == 0) {
    delete holder;
  }
}

int CollectLuaHolder(lua_State* L) {
  auto** block = static_cast<void**>(lua_touserdata(L, 1));
  if (block != nullptr) {
    delete HolderOf(*block);
    *block = nullptr;
  }
  return 0;
}

}  // namespace tessary::luahost
