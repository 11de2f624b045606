/*
 * Reports the end of the kernel's asynchronous operations to the Lua handler in slot 0. The
 * ITessary argument is ignored and PushKernelObject supplies the source. Three of the classes pass
 * source, result and cookie through ResultAndCookie, while the play-URL one pushes its own five
 * values.
 */
#include "luahost/callback/TessaryCallbacks.h"

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/ManagerObjects.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

constexpr LuaDescriptorRow kCompleteOnly[] = {{0, u"Complete"}, {0, nullptr}};
constexpr DWORD kInitializeTiming = 0;

}  // namespace

CTessaryInitializeCallbackImpl::CTessaryInitializeCallbackImpl() : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTessaryInitializeCallbackImpl::Complete(ITessary*, HRESULT result, ULONG cookie) {
  return TimedCall(0, kInitializeTiming, ResultAndCookie(PushKernelObject, result, cookie));
}

CTessaryRequestDefaultListenPortCallbackImpl::CTessaryRequestDefaultListenPortCallbackImpl()
    : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTessaryRequestDefaultListenPortCallbackImpl::Complete(ITessary*, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(PushKernelObject, result, cookie));
}

CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl::CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl()
    : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl::Complete(ITessary*, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(PushKernelObject, result, cookie));
}

CTessaryOnGetFilePlayURLCallbackImpl::CTessaryOnGetFilePlayURLCallbackImpl() : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTessaryOnGetFilePlayURLCallbackImpl::Complete(ITessary*, HRESULT result, int flag, BSTR url,
                                                       ULONG cookie) {
  // The length comes from the BSTR itself, and a null URL becomes an empty string, so the cookie
  // stays the fifth value.
  const std::string text = url == nullptr ? std::string() : utf8::Utf16ToUtf8(std::u16string_view(url, SysStringLen(url)));
  // Captures by reference, to this frame's `text` among others, so it relies on Call running the
  // lambda before it returns.
  return Call(0, [&](lua_State* L) {
    PushKernelObject(L);
    PushInt32(L, result);
    PushInt32(L, flag);
    lua_pushlstring(L, text.data(), text.size());
    PushInt32(L, cookie);
    return 5;
  });
}

}  // namespace tessary::luahost
