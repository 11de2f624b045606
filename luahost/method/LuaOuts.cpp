/*
 * Converts result codes, out slots and variants into Lua values; the slot and variant pushers
 * return how many values they pushed, which a method adds to its own return count.
 */
#include "luahost/method/LuaOuts.h"

#include "utf8/Utf8Codec.h"

namespace tessary::luahost {

// The cast keeps failures negative: E_FAIL, 0x80004005, reaches the script as -2147467259.
void PushResultCode(lua_State* L, HRESULT hr) { lua_pushinteger(L, static_cast<int32_t>(hr)); }

int PushOut(lua_State* L, const OutSlot& slot, Out kind) {
  switch (kind) {
    case Out::Int32:
      lua_pushinteger(L, static_cast<int32_t>(slot.integer));
      break;
    case Out::UInt32:
      lua_pushinteger(L, static_cast<uint32_t>(slot.integer));
      break;
    case Out::U16:
      lua_pushinteger(L, static_cast<uint16_t>(slot.integer));
      break;
    case Out::U64:
      lua_pushnumber(L, static_cast<lua_Number>(slot.integer));
      break;
    case Out::Bool:
      lua_pushboolean(L, slot.integer != 0);
      break;
    case Out::TextNonEmpty:
      // Returning 0 pushes no nil in its place, so the values of later slots would move up one
      // position.
      if (slot.text.View().empty()) return 0;
      [[fallthrough]];
    case Out::Text: {
      const std::string text = utf8::Utf16ToUtf8(slot.text.View());
      // The explicit length keeps an embedded NUL from cutting the text short.
      lua_pushlstring(L, text.data(), text.size());
      break;
    }
  }
  return 1;
}

int PushVariant(lua_State* L, const VARIANT& value) {
  switch (value.vt) {
    case VT_R8:
      lua_pushnumber(L, value.dblVal);
      return 1;
    case VT_I8:
      lua_pushnumber(L, static_cast<lua_Number>(value.llVal));
      return 1;
    case VT_BSTR: {
      const std::string text = utf8::Utf16ToUtf8(platform::BstrView(value.bstrVal));
      lua_pushlstring(L, text.data(), text.size());
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace tessary::luahost
