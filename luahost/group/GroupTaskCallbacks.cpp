/*
 * Turns a group's load notifications into calls of a script's handlers, giving TimedCall a slot, a
 * timing number and a function that pushes the arguments.
 */
#include "luahost/group/GroupTaskCallbacks.h"

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"

namespace tessary::luahost {
namespace {

// The numbers are the slots passed to TimedCall below, so both must change together; the null name
// closes the list.
constexpr LuaDescriptorRow kLoadSlots[] = {{0, u"Complete"}, {1, u"ItemLoaded"}, {0, nullptr}};
constexpr DWORD kItemTiming = 7;
constexpr DWORD kCompleteTiming = 8;

auto GroupSource(IGroupTask* group) {
  return [group](lua_State* L) { PushObjectOrNil(L, names::kGroupTask, group); };
}

}  // namespace

CGroupTaskLoadSubTaskCallbackImpl::CGroupTaskLoadSubTaskCallbackImpl() : CLuaCallbackT(kLoadSlots) {}

HRESULT CGroupTaskLoadSubTaskCallbackImpl::ItemLoaded(IGroupTask* group, ULONG cookie, ITask* task) {
  return TimedCall(1, kItemTiming, [=](lua_State* L) {
    GroupSource(group)(L);
    PushInt32(L, cookie);
    PushObjectOrNil(L, names::kTask, task);
    // Must equal the number of values pushed above.
    return 3;
  });
}

HRESULT CGroupTaskLoadSubTaskCallbackImpl::Complete(IGroupTask* group, HRESULT result, ULONG cookie) {
  return TimedCall(0, kCompleteTiming, ResultAndCookie(GroupSource(group), result, cookie));
}

}  // namespace tessary::luahost
