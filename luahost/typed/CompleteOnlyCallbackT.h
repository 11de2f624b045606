#pragma once

// The completion objects whose one method is Complete (source, result,
// cookie): the script's "Complete" handler gets the source as an object of
// `SourceClass`, the result code and the cookie.
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "luahost/callback/CompletionValues.h"

namespace tessary::luahost {

namespace detail {
inline constexpr LuaDescriptorRow kCompleteSlot[] = {{0, u"Complete"}, {0, nullptr}};
}  // namespace detail

template <class Interface, class Source, const char* SourceClass>
class CCompleteOnlyCallbackT : public CLuaCallbackT<Interface> {
 public:
  CCompleteOnlyCallbackT() : CLuaCallbackT<Interface>(detail::kCompleteSlot) {}
  HRESULT Complete(Source* source, HRESULT result, ULONG cookie) override {
    return this->Call(
        0, ResultAndCookie([source](lua_State* L) { PushObjectOrNil(L, SourceClass, source); }, result, cookie));
  }
};

}  // namespace tessary::luahost
