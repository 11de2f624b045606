// The protected call: a message handler below the function adds the
// traceback, the error is reported with the caller's context and popped, so
// the caller reads nothing on failure. The stack under the call is left as
// it was: a call nested in a running method must not wipe that method's frame.

#include <string>

#include "host/runtime/LunarisEnv.h"
#include "utf8/Utf8Codec.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace {

int AddTraceback(lua_State* L) {
  if (!lua_isstring(L, 1)) {
    lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    lua_replace(L, 1);
  }
  lua_pushlightuserdata(L, const_cast<char*>(&lunaris::kTracebackKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return 1;
  }
  lua_pushvalue(L, 1);
  lua_pushinteger(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

std::string ContextText(const char16_t* context) {
  if (context == nullptr) return "(no context)";
  return tessary::utf8::Utf16ToUtf8(std::u16string_view(context));
}

}  // namespace

LUNARIS_API int QZLRT_LuaCall(lua_State* L, int nargs, int nresults, const char16_t* context) {
  const int handler = lua_gettop(L) - nargs;
  lua_pushcfunction(L, AddTraceback);
  lua_insert(L, handler);
  const int status = lua_pcall(L, nargs, nresults, handler);
  if (status != 0) {
    std::string text = ContextText(context) + ": " + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    lua_pop(L, 1);
    lunaris::Report(lunaris::EnvOf(L), text);
  }
  lua_remove(L, handler);
  return status;
}
