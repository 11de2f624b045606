/*
 * Creates the process's one kernel on demand, caches the two manager holders, and hands all three
 * to scripts as the same native pointers each time. The push functions go through GetLuaTessary,
 * so pushing an object may itself create the kernel, while a manager is pushed as an object only
 * after an Adopt call has stored its holder.
 */
#include "luahost/frame/CLuaTessary.h"

#include <cstdio>

#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"
#include "luahost/frame/ManagerObjects.h"
#include "platform/com/ComPtr.h"
#include "platform/log/DiagnosticLog.h"
#include "tessary/TessaryModule.h"

namespace tessary::luahost {

CLuaTaskMgr* CLuaTessary::AdoptTaskMgr(ITaskMgr* manager) {
  // The first non-null manager wins: a later call with another one returns the old holder, and a
  // null one returns whatever is cached, which may be null.
  if (taskMgr_ == nullptr && manager != nullptr) taskMgr_ = new CLuaTaskMgr(manager);
  return taskMgr_;
}

CLuaCategoryMgr* CLuaTessary::AdoptCategoryMgr(ICategoryMgr* manager) {
  if (categoryMgr_ == nullptr && manager != nullptr) categoryMgr_ = new CLuaCategoryMgr(manager);
  return categoryMgr_;
}

CLuaTessary* GetLuaTessary() {
  // A global root, so the holder is reachable to the end of the process.
  static CLuaTessary* holder = new CLuaTessary;
  if (holder->kernel_ != nullptr) return holder;
  platform::ComPtr<IClassFactory> factory;
  HRESULT hr = DllGetClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(factory.Out()));
  if (SUCCEEDED(hr)) {
    hr = factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(&holder->kernel_));
  }
  // A failure is only logged; the holder is still returned, so callers must test Kernel() for
  // null.
  if (FAILED(hr)) {
    char cause[80];
    std::snprintf(cause, sizeof cause, "the Lua host could not create the kernel: 0x%08X", static_cast<unsigned>(hr));
    platform::LogCause(cause);
  }
  return holder;
}

namespace {

// Unlike PushLuaObject, this passes the cached pointer itself and makes no CLuaHolder, so a failed
// push has nothing to free.
void PushOrNil(lua_State* L, const char* className, void* holder) {
  if (holder == nullptr) {
    lua_pushnil(L);
  } else {
    QZLRT_PushQZObject(L, className, holder);
  }
}

}  // namespace

void PushKernelObject(lua_State* L) { PushOrNil(L, names::kTessary, GetLuaTessary()); }
void PushTaskMgrObject(lua_State* L) { PushOrNil(L, names::kTaskMgr, GetLuaTessary()->TaskMgr()); }
void PushCategoryMgrObject(lua_State* L) { PushOrNil(L, names::kCategoryMgr, GetLuaTessary()->CategoryMgr()); }

}  // namespace tessary::luahost
