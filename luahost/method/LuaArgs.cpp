/*
 * Reads one Lua argument into a plain ArgValue according to its kind. Integer kinds go through
 * CheckedInteger, which tests the range on the double, and are then narrowed to their width; text
 * kinds yield a pointer and a length. A reader may leave by a Lua error, so nothing here owns a
 * resource.
 */
#include "luahost/method/LuaArgs.h"

#include <cstring>

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

// A checked number in [low, high), truncated toward zero; the argument error otherwise.
int64_t CheckedInteger(lua_State* L, int index, double low, double high, const char* range) {
  const double number = luaL_checknumber(L, index);
  // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
  // luaL_argerror does not return, so the cast below sees only values that fit.
  if (!(number >= low && number < high)) luaL_argerror(L, index, range);
  return static_cast<int64_t>(number);
}

constexpr double kTwo7 = 128.0;
constexpr double kTwo8 = 256.0;
constexpr double kTwo15 = 32768.0;
constexpr double kTwo16 = 65536.0;
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo63 = 9223372036854775808.0;

}  // namespace

ArgValue ReadArg(lua_State* L, int index, Arg kind) {
  ArgValue value{0, nullptr, 0};
  switch (kind) {
    case Arg::Int32:
      value.integer = static_cast<int32_t>(CheckedInteger(L, index, -kTwo31, kTwo31, "32-bit integer out of range"));
      break;
    case Arg::UInt32:
      // The low bound admits the signed spelling of an unsigned value: -1 wraps to 4294967295.
      value.integer = static_cast<uint32_t>(CheckedInteger(L, index, -kTwo31, kTwo32, "32-bit integer out of range"));
      break;
    case Arg::LenientInt:
      // The low 32 bits, as the signed reads take them: an unsigned id of
      // 2^31 or more (the all-ones id) reaches its ULONG unchanged.
      if (lua_isnumber(L, index)) {
        // Numeric strings pass lua_isnumber too; any other non-number keeps the initial 0.
        value.integer = static_cast<int32_t>(CheckedInteger(L, index, -kTwo31, kTwo32, "32-bit integer out of range"));
      }
      break;
    case Arg::U16:
      value.integer = static_cast<uint16_t>(CheckedInteger(L, index, -kTwo15, kTwo16, "16-bit integer out of range"));
      break;
    case Arg::U8:
      value.integer = static_cast<uint8_t>(CheckedInteger(L, index, -kTwo7, kTwo8, "8-bit integer out of range"));
      break;
    case Arg::I64:
      value.integer = CheckedInteger(L, index, -kTwo63, kTwo63, "64-bit integer out of range");
      break;
    case Arg::Bool:
      value.integer = lua_toboolean(L, index) ? 1 : 0;
      break;
    case Arg::OptBoolTrue:
      value.integer = lua_isnoneornil(L, index) || lua_toboolean(L, index) ? 1 : 0;
      break;
    case Arg::OptTag:
      // Held in the 64-bit field as 4294967295, not -1, the same value that UInt32 gives for -1.
      value.integer = lua_isnoneornil(L, index) ? 0xFFFFFFFFu : ReadArg(L, index, Arg::UInt32).integer;
      break;
    case Arg::OptSize:
      value.integer = lua_isnoneornil(L, index) ? -1 : ReadArg(L, index, Arg::I64).integer;
      break;
    case Arg::OptText:
      if (lua_isnoneornil(L, index)) {
        value.text = "";
        break;
      }
      [[fallthrough]];
    case Arg::Text: {
      value.text = luaL_checklstring(L, index, nullptr);
      // Counts to the first NUL, so a Lua string of a, NUL, b has length 1.
      value.length = std::strlen(value.text);
      break;
    }
  }
  return value;
}

}  // namespace tessary::luahost
