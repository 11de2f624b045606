/*
 * Forwards the category manager's start-up load and a view's task load to Lua handlers, with slot
 * 0 for the end and the higher slots for single objects. The manager's events push the source
 * through PushCategoryMgrObject and ignore the argument, while a view's events push the very view
 * that was passed in.
 */
#include "luahost/category/CategoryCallbacks.h"

#include "category/ICategory.h"
#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/ManagerObjects.h"
#include "task/ITask.h"

namespace tessary::luahost {
namespace {

// Slots 1 and 2 separate categories from views, and the numbers must match those given to Call
// below.
constexpr LuaDescriptorRow kManagerLoadSlots[] = {
    {0, u"Complete"}, {1, u"CategoryLoaded"}, {2, u"CategoryViewLoaded"}, {0, nullptr}};
constexpr LuaDescriptorRow kViewLoadSlots[] = {{0, u"Complete"}, {1, u"ItemLoaded"}, {0, nullptr}};
constexpr DWORD kViewLoadItemTiming = 5;
constexpr DWORD kViewLoadCompleteTiming = 6;

// `pushSource` pushes the source; then the cookie and the item as `className`.
template <class PushSource>
auto SourceCookieAnd(PushSource pushSource, ULONG cookie, const char* className, IUnknown* item) {
  // Copies the pusher and the bare item pointer without adding a reference, so the result is meant
  // for use within the event call. `pushSource` has to push exactly one value for the count of 3
  // to hold.
  return [=](lua_State* L) {
    pushSource(L);
    PushInt32(L, cookie);
    PushObjectOrNil(L, className, item);
    return 3;
  };
}

auto ViewPush(ICategoryView* view) {
  return [view](lua_State* L) { PushObjectOrNil(L, names::kCategoryView, view); };
}

}  // namespace

CCategoryMgrLoadInitiallyCallbackImpl::CCategoryMgrLoadInitiallyCallbackImpl() : CLuaCallbackT(kManagerLoadSlots) {}

HRESULT CCategoryMgrLoadInitiallyCallbackImpl::CategoryLoaded(ICategoryMgr*, ULONG cookie, ICategory* category) {
  return Call(1, SourceCookieAnd(PushCategoryMgrObject, cookie, names::kCategory, category));
}

HRESULT CCategoryMgrLoadInitiallyCallbackImpl::CategoryViewLoaded(ICategoryMgr*, ULONG cookie, ICategoryView* view) {
  return Call(2, SourceCookieAnd(PushCategoryMgrObject, cookie, names::kCategoryView, view));
}

HRESULT CCategoryMgrLoadInitiallyCallbackImpl::Complete(ICategoryMgr*, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(PushCategoryMgrObject, result, cookie));
}

CCategoryViewLoadTaskCallbackImpl::CCategoryViewLoadTaskCallbackImpl() : CLuaCallbackT(kViewLoadSlots) {}

// Items are timed under 5 and the completion under 6, so the two are kept apart.
HRESULT CCategoryViewLoadTaskCallbackImpl::ItemLoaded(ICategoryView* view, ULONG cookie, ITask* task) {
  return TimedCall(1, kViewLoadItemTiming, SourceCookieAnd(ViewPush(view), cookie, names::kTask, task));
}

HRESULT CCategoryViewLoadTaskCallbackImpl::Complete(ICategoryView* view, HRESULT result, ULONG cookie) {
  return TimedCall(0, kViewLoadCompleteTiming, ResultAndCookie(ViewPush(view), result, cookie));
}

}  // namespace tessary::luahost
