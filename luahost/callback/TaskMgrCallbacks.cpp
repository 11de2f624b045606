/*
 * Passes the task manager's load, destroy and find events on to Lua: the item methods call slot 1
 * and the Complete methods call slot 0. The ITaskMgr argument is ignored throughout, and
 * PushTaskMgrObject supplies the first value instead. Each lambda returns how many values it
 * pushed, so that number must change with any push added or removed.
 */
#include "luahost/callback/TaskMgrCallbacks.h"

#include <string>

#include "luahost/callback/CompletionValues.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/ManagerObjects.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITask.h"
#include "task/ITaskBasic.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

// The number in a row is the slot that Call and TimedCall take as first argument, so the two must
// change together. The row with the null name ends the list.
constexpr LuaDescriptorRow kLoadSlots[] = {{0, u"Complete"}, {1, u"ItemLoaded"}, {0, nullptr}};
constexpr LuaDescriptorRow kDestroySlots[] = {{0, u"Complete"}, {1, u"ItemDestroyed"}, {0, nullptr}};
constexpr LuaDescriptorRow kFindSlots[] = {{0, u"Complete"}, {1, u"ItemFound"}, {0, nullptr}};
constexpr DWORD kLoadTaskItemTiming = 10;
constexpr LONG kBtKind = 1;
constexpr LONG kEmuleKind = 2;

// `length` counts UTF-16 units, not bytes. Null text is pushed as an empty string, so the values
// after it keep their positions.
void PushWideText(lua_State* L, const WCHAR* text, size_t length) {
  const std::string utf8 = text == nullptr ? std::string() : utf8::Utf16ToUtf8(std::u16string_view(text, length));
  lua_pushlstring(L, utf8.data(), utf8.size());
}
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

CTaskMgrDestroyTaskCallbackImpl::CTaskMgrDestroyTaskCallbackImpl() : CLuaCallbackT(kDestroySlots) {}

// Here the cookie comes last, after the task and its code, whereas ItemLoaded passes it second.
HRESULT CTaskMgrDestroyTaskCallbackImpl::ItemDestroyed(ITaskMgr*, ITaskBasic* task, HRESULT code, ULONG cookie) {
  return Call(1, [=](lua_State* L) {
    PushTaskMgrObject(L);
    PushObjectOrNil(L, names::kTaskBasic, task);
    PushInt32(L, code);
    PushInt32(L, cookie);
    return 4;
  });
}

HRESULT CTaskMgrDestroyTaskCallbackImpl::Complete(ITaskMgr*, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(PushTaskMgrObject, result, cookie));
}

// The base template is given the task-find interface alone, so the file-find interface must be
// listed here too for a query to reach it.
std::span<const platform::InterfaceEntry> CTaskMgrFindTaskCallbackImpl::InterfaceMap() {
  static constexpr platform::InterfaceEntry kMap[] = {
      platform::InterfaceEntryFor<CTaskMgrFindTaskCallbackImpl, ITaskMgrBatchFindTaskCallback>(),
      platform::InterfaceEntryFor<CTaskMgrFindTaskCallbackImpl, ITaskMgrFindTaskFileCallback>()};
  return kMap;
}

CTaskMgrFindTaskCallbackImpl::CTaskMgrFindTaskCallbackImpl() : CLuaCallbackT(kFindSlots) {}

HRESULT CTaskMgrFindTaskCallbackImpl::ItemFound(ITaskMgr*, ULONG cookie, ITask* task, const BYTE* key,
                                                ULONG requestIndex) {
  // Copied to a local so that the lambda captures the value and not `this`.
  const LONG kind = kind_;
  return Call(1, [=](lua_State* L) {
    PushTaskMgrObject(L);
    PushInt32(L, cookie);
    PushObjectOrNil(L, names::kTask, task);
    // A hash has no terminator, so its length comes from the kind: 20 bytes for kind 1 and 16 for
    // kind 2. Under any other kind, the initial -1 included, the same pointer is read as
    // zero-terminated wide text.
    if (kind == kBtKind || kind == kEmuleKind) {
      PushHashText(L, key, kind == kBtKind ? 20 : 16, key != nullptr);
    } else {
      const auto* text = reinterpret_cast<const WCHAR*>(key);
      PushWideText(L, text, text == nullptr ? 0 : std::char_traits<WCHAR>::length(text));
    }
    PushInt32(L, requestIndex);
    return 5;
  });
}

// The file find's overload ignores `kind_`, because its key is text in every case.
HRESULT CTaskMgrFindTaskCallbackImpl::ItemFound(ITaskMgr*, ULONG cookie, ITask* task, ULONG fileIndex, BSTR key,
                                                ULONG requestIndex) {
  return Call(1, [=](lua_State* L) {
    PushTaskMgrObject(L);
    PushInt32(L, cookie);
    PushObjectOrNil(L, names::kTask, task);
    PushInt32(L, fileIndex);
    // A BSTR carries its own length, so the text is not scanned for a terminator.
    PushWideText(L, key, key == nullptr ? 0 : SysStringLen(key));
    PushInt32(L, requestIndex);
    return 6;
  });
}

HRESULT CTaskMgrFindTaskCallbackImpl::Complete(ITaskMgr*, HRESULT result, ULONG cookie) {
  return Call(0, ResultAndCookie(PushTaskMgrObject, result, cookie));
}

}  // namespace tessary::luahost
