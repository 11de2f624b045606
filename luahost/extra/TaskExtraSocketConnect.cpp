#include "luahost/extra/TaskExtraSocketConnect.h"

#include <memory>
#include <new>
#include <utility>

#include "luahost/extra/TaskExtraClasses.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"
#include "luahost/method/LuaMethodTable.h"
#include "luahost/method/LuaOuts.h"
#include "platform/com/ComPtr.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

// The block belongs to the extra that allocated it, so the record keeps that
// extra referenced until the block is back.
class CLuaSocketConnectInfo {
 public:
  explicit CLuaSocketConnectInfo(ITaskExtra* owner) : owner_(owner) {}
  CLuaSocketConnectInfo(const CLuaSocketConnectInfo&) = delete;
  CLuaSocketConnectInfo& operator=(const CLuaSocketConnectInfo&) = delete;
  ~CLuaSocketConnectInfo() { GiveBack(); }

  HRESULT Fetch() { return owner_->GetSocketConnectInfo(&record_, &data_, &size_); }
  HRESULT StoreIn(ITaskExtra* extra) const { return extra->SetSocketConnectInfo(&record_, data_, size_); }
  HRESULT GiveBack() {
    if (data_ == nullptr) return S_OK;
    size_ = 0;
    return owner_->ReleaseSocketConnectInfo(std::exchange(data_, nullptr));
  }

 private:
  platform::ComPtr<ITaskExtra> owner_;
  TaskSocketConnectRecord record_{};
  BYTE* data_ = nullptr;
  ULONG size_ = 0;
};

using Cell = CLuaSocketConnectInfo*;

// The cell of the record object at `index`: anything else, a light userdata
// included, is the argument error. With `optional`, none or nil gives null.
Cell* ReadRecordArg(lua_State* L, int index, bool optional) {
  if (optional && lua_isnoneornil(L, index)) return nullptr;
  return static_cast<Cell*>(luaL_checkudata(L, index, names::kSocketConnectInfo));
}

// Empties the cell, so a later release or collection frees nothing.
HRESULT Free(Cell* cell) {
  std::unique_ptr<CLuaSocketConnectInfo> info(std::exchange(*cell, nullptr));
  return info ? info->GiveBack() : S_FALSE;
}

int Collect(lua_State* L) {
  if (auto* cell = static_cast<Cell*>(lua_touserdata(L, 1))) Free(cell);
  return 0;
}

constexpr QZLRT_METHOD kMethods[] = {{"__gc", Collect, 0}, {nullptr, nullptr, 0}};

}  // namespace

int GetTaskExtraSocketConnectInfo(lua_State* L, ITaskExtra* extra) {
  return RunGuarded(L, names::kTaskExtra, [&] {
    auto info = std::make_unique<CLuaSocketConnectInfo>(extra);
    const HRESULT hr = info->Fetch();
    PushResultCode(L, hr);
    if (hr != S_OK) return 1;
    if (QZLRT_PushQZObject(L, names::kSocketConnectInfo, info.get()) != 0) info.release();
    return 2;
  });
}

int SetTaskExtraSocketConnectInfo(lua_State* L, ITaskExtra* extra) {
  Cell* cell = ReadRecordArg(L, 2, true);
  return RunGuarded(L, names::kTaskExtra, [&] {
    HRESULT hr = E_INVALIDARG;
    if (cell == nullptr) {
      hr = extra->SetSocketConnectInfo(nullptr, nullptr, 0);
    } else if (*cell != nullptr) {
      hr = (*cell)->StoreIn(extra);
    }
    PushResultCode(L, hr);
    return 1;
  });
}

int ReleaseTaskExtraSocketConnectInfo(lua_State* L) {
  Cell* cell = ReadRecordArg(L, 2, false);
  return RunGuarded(L, names::kTaskExtra, [&] {
    PushResultCode(L, Free(cell));
    return 1;
  });
}

LuaClassMethods SocketConnectInfoMethods() { return {kMethods, {}}; }

}  // namespace tessary::luahost
