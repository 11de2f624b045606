/*
 * Passes the end of an importer's result request to the script's "Complete" handler as three
 * values: the importer (or nil), the result and the cookie.
 */
#include "luahost/callback/P2spTaskImporterCallbacks.h"

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"

namespace tessary::luahost {
namespace {

// The base class gets only a pointer to these rows, so the row with the null name has to stay
// last.
constexpr LuaDescriptorRow kCompleteOnly[] = {{0, u"Complete"}, {0, nullptr}};

}  // namespace

CP2spTaskImporterRequestResultCallbackImpl::CP2spTaskImporterRequestResultCallbackImpl()
    : CLuaCallbackT(kCompleteOnly) {}

HRESULT CP2spTaskImporterRequestResultCallbackImpl::Complete(IP2spTaskImporter* importer, HRESULT result,
                                                             ULONG cookie) {
  const auto source = [importer](lua_State* L) { PushObjectOrNil(L, names::kP2spTaskImporter, importer); };
  return Call(0, ResultAndCookie(source, result, cookie));
}

}  // namespace tessary::luahost
