#pragma once

// Rows of any number of plain arguments, and rows that reach their
// operation through a second interface of the held object.
//
//   In<&I::Op, Arg::Text, Arg::Bool>("Op")   calls Op(text, flag) and pushes hr
//   Queried<ITask, kRow>()                    asks the held ITask for kRow's
//                                             interface at each call; E_NOINTERFACE
//                                             when the object has none
//
// Threads: the owning thread.

#include <tuple>
#include <type_traits>
#include <utility>

#include "luahost/method/LuaMethodFamilies.h"

namespace tessary::luahost {

namespace family {

template <class>
struct ParamsOf;
template <class C, class R, class... A>
struct ParamsOf<R (C::*)(A...)> {
  using type = std::tuple<A...>;
};
template <auto Call, size_t I>
using ParamOf = std::tuple_element_t<I, typename ParamsOf<decltype(Call)>::type>;

// One argument as the operation's parameter type: a text becomes a BSTR
// (kept alive in `text` for the call), any other kind a cast of its integer.
template <class Param, Arg Kind>
Param ConvertArg(const ArgValue& value, platform::BstrHolder& text) {
  if constexpr (Kind == Arg::Text || Kind == Arg::OptText) {
    text = BstrOf(value);
    return text.Get();
  } else {
    return static_cast<Param>(value.integer);
  }
}

template <auto Call, Arg... Kinds, size_t... I>
HRESULT CallWithArgs(ClassOf<Call>* o, const LuaArgs& a, std::index_sequence<I...>) {
  platform::BstrHolder texts[sizeof...(Kinds) + 1];
  return (o->*Call)(ConvertArg<ParamOf<Call, I>, Kinds>(a[I], texts[I])...);
}

// The same, with the operation's last parameter an out object.
template <auto Call, Arg... Kinds, class Object, size_t... I>
HRESULT CallWithArgs(ClassOf<Call>* o, const LuaArgs& a, Object** out, std::index_sequence<I...>) {
  platform::BstrHolder texts[sizeof...(Kinds) + 1];
  return (o->*Call)(ConvertArg<ParamOf<Call, I>, Kinds>(a[I], texts[I])..., out);
}

template <class>
struct RowInterface;
template <class Interface>
struct RowInterface<MethodRow<Interface>> {
  using type = Interface;
};

}  // namespace family

// The operation called with the arguments of `Kinds`, in order; hr alone.
template <auto Call, Arg... Kinds>
constexpr family::RowOf<Call> In(const char* name) {
  static_assert(sizeof...(Kinds) <= kMaxArgs);
  return {name, {Kinds...}, sizeof...(Kinds),
          [](family::ClassOf<Call>* o, const LuaArgs& a, LuaOuts&) {
            return family::CallWithArgs<Call, Kinds...>(o, a, std::make_index_sequence<sizeof...(Kinds)>{});
          },
          family::kNoOuts, 0, When::Always};
}

// The operation called with the arguments of `Kinds` and an out object,
// pushed as `Class` when one came back.
template <class Object, auto Call, const char* Class, Arg... Kinds>
int ObjectOutWith(lua_State* L, void*, family::ClassOf<Call>* o) {
  constexpr Arg kKinds[] = {Kinds...};
  LuaArgs args;
  for (size_t i = 0; i < sizeof...(Kinds); ++i) args.values[i] = ReadArg(L, static_cast<int>(i) + 2, kKinds[i]);
  return RunGuarded(L, Class, [&] {
    platform::ComPtr<Object> object;
    PushResultCode(L, family::CallWithArgs<Call, Kinds...>(o, args, object.Out(),
                                                           std::make_index_sequence<sizeof...(Kinds)>{}));
    if (!object) return 1;
    PushLuaObject(L, Class, object.Get());
    return 2;
  });
}

// `Inner` (a data row of another interface of the object) as a row of
// `Receiver`: the interface is asked for at each call and released after it.
template <class Receiver, const auto& Inner>
constexpr MethodRow<Receiver> Queried() {
  using Typed = typename family::RowInterface<std::remove_cvref_t<decltype(Inner)>>::type;
  return {Inner.name, Inner.args, Inner.argCount,
          [](Receiver* o, const LuaArgs& a, LuaOuts& outs) -> HRESULT {
            platform::ComPtr<Typed> typed;
            if (FAILED(o->QueryInterface(platform::IidOf<Typed>(), typed.OutVoid())) || !typed) return E_NOINTERFACE;
            return Inner.call(typed.Get(), a, outs);
          },
          Inner.outs, Inner.outCount, Inner.when};
}

}  // namespace tessary::luahost
