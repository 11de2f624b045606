// The arguments are read from the top of the stack, so a call that leaves
// out the owner reads the receiver's slot as its owner text, which is empty:
// the data then belongs to the null owner.

#include "luahost/extra/TaskExtraUserData.h"

#include <cmath>
#include <string>

#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodTable.h"
#include "luahost/method/LuaOuts.h"
#include "platform/com/BstrHolder.h"
#include "platform/com/Guid.h"
#include "tessary/Variant.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

constexpr size_t kBracedGuidLength = 38;

std::string TextAt(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
  return text == nullptr ? std::string() : std::string(text, length);
}

// An owner text that is not a braced GUID names the null owner.
GUID OwnerOf(const std::string& text) {
  std::u16string wide = utf8::Utf8ToUtf16(text);
  if (wide.size() > kBracedGuidLength) wide.resize(kBracedGuidLength);
  GUID owner{};
  if (FAILED(CLSIDFromString(wide.c_str(), &owner))) owner = GUID{};
  return owner;
}

struct UserDataKey {
  std::string owner;
  std::string name;
};

UserDataKey ReadKey(lua_State* L, int first) { return {TextAt(L, first), TextAt(L, first + 1)}; }

// Lua values are read before any C++ object with a destructor exists.
struct LuaValue {
  int type = LUA_TNIL;
  double number = 0;
  std::string text;
};

LuaValue ReadValue(lua_State* L, int index) {
  LuaValue value;
  value.type = lua_type(L, index);
  if (value.type == LUA_TNUMBER) value.number = lua_tonumber(L, index);
  if (value.type == LUA_TSTRING) value.text = TextAt(L, index);
  return value;
}

// The task's store keeps whole numbers and texts; a whole Lua number goes
// as a 64-bit integer so that it is kept, and comes back as the same number.
bool IsWholeNumber(double number) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  return std::trunc(number) == number && number >= -kLimit && number < kLimit;
}

}  // namespace

int SetTaskExtraUserData(lua_State* L, ITaskExtra* extra) {
  const UserDataKey key = ReadKey(L, -3);
  const LuaValue value = ReadValue(L, -1);
  return RunGuarded(L, names::kTaskExtra, [&] {
    const GUID owner = OwnerOf(key.owner);
    const std::u16string name = utf8::Utf8ToUtf16(key.name);
    VARIANT variant;
    VariantInit(&variant);
    if (value.type == LUA_TNUMBER && IsWholeNumber(value.number)) {
      variant.vt = VT_I8;
      variant.llVal = static_cast<LONGLONG>(value.number);
    } else if (value.type == LUA_TNUMBER) {
      variant.vt = VT_R8;
      variant.dblVal = value.number;
    } else if (value.type == LUA_TSTRING) {
      const std::u16string wide = utf8::Utf8ToUtf16(value.text);
      variant.vt = VT_BSTR;
      variant.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    const HRESULT hr = extra->SetUserData(&owner, name.c_str(), &variant);
    VariantClear(&variant);
    PushResultCode(L, hr);
    return 1;
  });
}

int GetTaskExtraUserData(lua_State* L, ITaskExtra* extra) {
  const UserDataKey key = ReadKey(L, -2);
  return RunGuarded(L, names::kTaskExtra, [&] {
    const GUID owner = OwnerOf(key.owner);
    const std::u16string name = utf8::Utf8ToUtf16(key.name);
    VARIANT variant;
    VariantInit(&variant);
    const HRESULT hr = extra->GetUserData(&owner, name.c_str(), &variant);
    PushResultCode(L, hr);
    if (FAILED(hr) || PushVariant(L, variant) == 0) lua_pushnil(L);
    VariantClear(&variant);
    return 2;
  });
}

}  // namespace tessary::luahost
