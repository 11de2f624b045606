#include "luahost/container/CLuaHostEventContainer.h"

#include <string_view>

#include "utf8/Utf8Codec.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

// A number read as a 32-bit value without the undefined cast of one that
// does not fit: `fallback` then.
int64_t NumberAt(lua_State* L, int index, double low, double high, int64_t fallback) {
  const lua_Number value = lua_tonumber(L, index);
  return value >= low && value < high ? static_cast<int64_t>(value) : fallback;
}

}  // namespace

CLuaHostEventContainer::~CLuaHostEventContainer() = default;

DWORD CLuaHostEventContainer::AttachFromLua(lua_State* L, int index) {
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  if (!lua_isfunction(L, index + 1)) return 0;
  CLuaHostEvent* event = nullptr;
  if (lua_isnumber(L, index)) {
    event = GetByIndex(static_cast<int>(NumberAt(L, index, -2147483648.0, 2147483648.0, -1)));
  } else {
    size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);  // may raise: nothing is made yet
    event = GetByName(utf8::Utf8ToUtf16(std::string_view(name, length)));
  }
  if (event == nullptr) return 0;
  lua_pushvalue(L, index + 1);
  return Attach(L, event, kNoReference);
}

DWORD CLuaHostEventContainer::Attach(lua_State* L, CLuaHostEvent* event, int reference) {
  if (event == nullptr) {
    if (reference == kNoReference) lua_pop(L, 1);
    return 0;
  }
  const CLuaHostEvent::Position position = event->AddListener(L, reference);
  DWORD cookie = 0;
  if (cookies_.Allocate(&cookie, Attachment{event, position}) != 0) {
    // A listener without a cookie could never be detached.
    event->RemoveListener(position);
    return 0;
  }
  ++attachments_;
  return cookie;
}

bool CLuaHostEventContainer::DetachFromLua(lua_State* L, int index) {
  // Scripts see cookies of generation 128 and above as negative numbers.
  return Detach(static_cast<DWORD>(NumberAt(L, index, -2147483648.0, 4294967296.0, 0)));
}

bool CLuaHostEventContainer::Detach(DWORD cookie) {
  if (cookie == 0) return false;
  Attachment attachment;
  if (cookies_.Lookup(cookie, &attachment) != 0 || attachment.event == nullptr) return false;
  attachment.event->RemoveListener(attachment.position);
  cookies_.Free(cookie);
  --attachments_;
  return true;
}

}  // namespace tessary::luahost
