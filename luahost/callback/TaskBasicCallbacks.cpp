/*
 * Turns the end of a task's start, stop or load into a call of the Lua handler in slot 0. The
 * three classes share one slot table and one value builder, and only the load goes through
 * TimedCall.
 */
#include "luahost/callback/TaskBasicCallbacks.h"

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"

namespace tessary::luahost {
namespace {

constexpr LuaDescriptorRow kCompleteOnly[] = {{0, u"Complete"}, {0, nullptr}};
constexpr DWORD kLoadTiming = 9;

// Captures the bare pointer and adds no reference, so the returned pusher must not outlive the
// Complete call it was made for.
auto TaskSource(ITaskBasic* task) {
  return [task](lua_State* L) { PushObjectOrNil(L, names::kTaskBasic, task); };
}

}  // namespace

CTaskBasicStartCallbackImpl::CTaskBasicStartCallbackImpl() : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTaskBasicStartCallbackImpl::Complete(ITaskBasic* task, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(TaskSource(task), result, cookie));
}

CTaskBasicStopCallbackImpl::CTaskBasicStopCallbackImpl() : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTaskBasicStopCallbackImpl::Complete(ITaskBasic* task, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(TaskSource(task), result, cookie));
}

CTaskBasicLoadCallbackImpl::CTaskBasicLoadCallbackImpl() : CLuaCallbackT(kCompleteOnly) {}
HRESULT CTaskBasicLoadCallbackImpl::Complete(ITaskBasic* task, HRESULT result, ULONG cookie) {
  return TimedCall(0, kLoadTiming, ResultAndCookie(TaskSource(task), result, cookie));
}

}  // namespace tessary::luahost
