/*
 * Ties the lifetime of a script's manager object to a reference-counted event sink. Push wraps a
 * manager, adding a reference to it, and hands the sink's first reference to Lua; the event method
 * passes its manager argument on to listeners as a newly pushed object or nil; Collect undoes the
 * wrapping.
 */
#include "luahost/vip/CVipAccelerateTaskMapMgrEvent.h"

#include <new>

#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"

namespace tessary::luahost {
namespace {

constexpr LuaDescriptorRow kEvents[] = {{0, u"AccelerateTaskMapLoaded"}, {0, nullptr}};

}  // namespace

CVipAccelerateTaskMapMgrEvent::CVipAccelerateTaskMapMgrEvent(IVipAccelerateTaskMapMgr* manager)
    : CLuaEventSink(kEvents), manager_(manager) {
  if (manager_ != nullptr) manager_->AddRef();
}

CVipAccelerateTaskMapMgrEvent::~CVipAccelerateTaskMapMgrEvent() {
  if (manager_ != nullptr) manager_->Release();
}

ULONG CVipAccelerateTaskMapMgrEvent::Release() {
  const ULONG count = --count_;
  if (count == 0) delete this;
  return count;
}

void CVipAccelerateTaskMapMgrEvent::Push(lua_State* L, IVipAccelerateTaskMapMgr* manager) {
  auto* object = new (std::nothrow) CVipAccelerateTaskMapMgrEvent(manager);
  if (object == nullptr) {
    lua_pushnil(L);
  } else if (QZLRT_PushQZObject(L, names::kVipTaskMgr, object) == 0) {
    // No script object took over the first reference, so dropping it here deletes the sink, and
    // its destructor gives the manager back.
    object->Release();
  }
}

HRESULT CVipAccelerateTaskMapMgrEvent::OnAccelerateTaskMapLoaded(IVipAccelerateTaskMapMgr* manager) {
  return Deliver(0, [manager](lua_State* L) {
    if (manager == nullptr) {
      lua_pushnil(L);
    } else {
      Push(L, manager);
    }
    return 1;
  });
}

int CVipAccelerateTaskMapMgrEvent::Collect(lua_State* L) {
  auto** block = static_cast<void**>(lua_touserdata(L, 1));
  if (block == nullptr || *block == nullptr) return 0;
  auto* object = static_cast<CVipAccelerateTaskMapMgrEvent*>(*block);
  *block = nullptr;
  if (object->manager_ != nullptr) {
    object->manager_->DetachEvent(object->Unknown());
    object->manager_->Release();
    // The sink may outlive this call while the firer holds it; the null keeps its destructor from
    // releasing the manager twice.
    object->manager_ = nullptr;
  }
  object->Release();
  return 0;
}

}  // namespace tessary::luahost
