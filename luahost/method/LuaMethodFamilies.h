#pragma once

// The forwarding families of the descriptor tables: each builds the row of
// a method that calls one COM operation of a given shape. `Call` is the
// operation, a member of the class's interface; rows read their arguments
// from index 2 and push the result code first.
//
// Threads: the owning thread.

#include <string>

#include "luahost/frame/CLuaHolder.h"
#include "luahost/method/LuaMethodTable.h"
#include "platform/com/ComPtr.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {

namespace family {

template <class>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using type = C;
};
// The interface whose member `Call` is.
template <auto Call>
using ClassOf = typename MemberOf<decltype(Call)>::type;
template <auto Call>
using RowOf = MethodRow<ClassOf<Call>>;

template <class>
struct OutValueOf;
template <class C, class V>
struct OutValueOf<HRESULT (C::*)(V*)> {
  using type = V;
};
// The type of the one out value of `Call`.
template <auto Call>
using OutValue = typename OutValueOf<decltype(Call)>::type;

inline constexpr std::array<Arg, kMaxArgs> kNoArgs{};
inline constexpr std::array<Out, kMaxOuts> kNoOuts{};

}  // namespace family

// A text argument as an operation takes it: a BSTR (empty, not null, for
// "") or a NUL-terminated wide string.
inline platform::BstrHolder BstrOf(const ArgValue& value) {
  return platform::BstrHolder(std::u16string_view(utf8::Utf8ToUtf16({value.text, value.length})));
}
inline std::u16string WideOf(const ArgValue& value) { return utf8::Utf8ToUtf16({value.text, value.length}); }

// No arguments, the result code alone (an Is operation answers S_OK or S_FALSE).
template <auto Call>
constexpr family::RowOf<Call> ResultOnly(const char* name) {
  return {name, family::kNoArgs, 0, [](family::ClassOf<Call>* o, const LuaArgs&, LuaOuts&) { return (o->*Call)(); },
          family::kNoOuts, 0, When::Always};
}

// One integer-like argument of kind `Kind`, passed as the operation's type.
template <auto Call, Arg Kind = Arg::Int32>
constexpr family::RowOf<Call> ValueIn(const char* name) {
  return {name, {Kind}, 1,
          [](family::ClassOf<Call>* o, const LuaArgs& a, LuaOuts&) {
            if constexpr (Kind == Arg::Bool) {
              return (o->*Call)(a[0].integer != 0 ? TRUE : FALSE);
            } else {
              return (o->*Call)(a[0].integer);
            }
          },
          family::kNoOuts, 0, When::Always};
}

// One text argument, as a BSTR or a wide string, whichever the operation takes.
template <auto Call>
constexpr family::RowOf<Call> TextIn(const char* name) {
  return {name, {Arg::Text}, 1,
          [](family::ClassOf<Call>* o, const LuaArgs& a, LuaOuts&) {
            const platform::BstrHolder text = BstrOf(a[0]);
            return (o->*Call)(text.Get());
          },
          family::kNoOuts, 0, When::Always};
}

// One out value of kind `Kind`, starting at 0.
template <auto Call, Out Kind = Out::Int32, When Pushed = When::Always>
constexpr family::RowOf<Call> ValueOut(const char* name) {
  return {name, family::kNoArgs, 0,
          [](family::ClassOf<Call>* o, const LuaArgs&, LuaOuts& out) {
            if constexpr (Kind == Out::Text || Kind == Out::TextNonEmpty) {
              return (o->*Call)(out[0].text.Out());
            } else {
              family::OutValue<Call> value{};
              const HRESULT hr = (o->*Call)(&value);
              out[0].integer = static_cast<uint64_t>(value);
              return hr;
            }
          },
          {Kind}, 1, Pushed};
}

// An object the operation hands out, pushed as `Class` when one came back.
template <class Object, auto Call, const char* Class>
int ObjectOut(lua_State* L, void*, family::ClassOf<Call>* o) {
  return RunGuarded(L, Class, [&] {
    platform::ComPtr<Object> object;
    PushResultCode(L, (o->*Call)(object.Out()));
    if (!object) return 1;
    PushLuaObject(L, Class, object.Get());
    return 2;
  });
}

}  // namespace tessary::luahost
