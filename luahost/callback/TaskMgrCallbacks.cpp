#include "luahost/callback/TaskMgrCallbacks.h"

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/ManagerObjects.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"

namespace tessary::luahost {
namespace {

constexpr LuaDescriptorRow kLoadSlots[] = {{0, u"Complete"}, {1, u"ItemLoaded"}, {0, nullptr}};
constexpr DWORD kLoadTaskItemTiming = 10;
constexpr DWORD kLoadTaskCompleteTiming = 11;

// The manager, the cookie, then the item as an object of `className`.
auto ManagerCookieAnd(ULONG cookie, const char* className, IUnknown* item) {
  return [=](lua_State* L) {
    PushTaskMgrObject(L);
    PushInt32(L, cookie);
    PushObjectOrNil(L, className, item);
    return 3;
  };
}

}  // namespace

CTaskMgrLoadInitiallyCallbackImpl::CTaskMgrLoadInitiallyCallbackImpl() : CLuaCallbackT(kLoadSlots) {}

HRESULT CTaskMgrLoadInitiallyCallbackImpl::ItemLoaded(ITaskMgr*, ULONG cookie, ITaskBasic* task) {
  return Call(1, ManagerCookieAnd(cookie, names::kTaskBasic, task));
}

HRESULT CTaskMgrLoadInitiallyCallbackImpl::Complete(ITaskMgr*, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(PushTaskMgrObject, result, cookie));
}

CTaskMgrLoadTaskCallbackImpl::CTaskMgrLoadTaskCallbackImpl() : CLuaCallbackT(kLoadSlots) {}

HRESULT CTaskMgrLoadTaskCallbackImpl::ItemLoaded(ITaskMgr*, ULONG cookie, ITask* task) {
  return TimedCall(1, kLoadTaskItemTiming, ManagerCookieAnd(cookie, names::kTask, task));
}

HRESULT CTaskMgrLoadTaskCallbackImpl::Complete(ITaskMgr*, HRESULT result, ULONG cookie) {
  return TimedCall(0, kLoadTaskCompleteTiming, ResultAndCookie(PushTaskMgrObject, result, cookie));
}

}  // namespace tessary::luahost
