// The file operator class. The VIP methods ask the held operator for its
// VIP face at each call.
//
// Lists of resources to remove: only an absent (or nil) argument means
// "every resource"; a given list that turns out empty removes nothing, so
// a script that builds an empty list by mistake never wipes them all. Peer
// ids are refused unless they have 16 characters, rather than standing for
// the default id and removing a peer the script did not name.

#include <vector>

#include "luahost/callback/StartWithHandler.h"
#include "luahost/fileop/FileOperatorCallbacks.h"
#include "luahost/fileop/FileOperatorClasses.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/sink/LuaValuePush.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITaskExtra.h"
#include "task/fileop/IResourceStatusDetail.h"
#include "task/flow/IResTypeFlow.h"
#include "task/ranges/IUnRecvdRangeInfo.h"
#include "taskmgr/info/ITaskVerifyInfo.h"
#include "taskmgr/info/IVipPeerInfo.h"
#include "taskmgr/info/IVipServerInfo.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

using Op = ITaskFileOperator;
using Vip = IVipTaskFileOperator;

constexpr size_t kPeerIdLength = 16;

void PushU64(lua_State* L, ULONGLONG value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }

// `Hook` on the operator's VIP face, borrowed for the call (the script's
// object keeps the operator alive); E_NOINTERFACE when it has none.
template <int (*Hook)(lua_State*, void*, Vip*)>
int OnVip(lua_State* L, void* block, Op*) {
  Vip* vip = QueriedAs<Vip>(block);
  if (vip == nullptr) {
    PushResultCode(L, E_NOINTERFACE);
    return 1;
  }
  return Hook(L, block, vip);
}

// The array a removal takes: null (every resource) only when the script
// named none; a given list that is empty is a real array of no items.
template <class Item>
Item** RemovalArray(std::vector<Item*>& items, bool all) {
  if (all) return nullptr;
  items.reserve(1);
  return items.data();
}

// Argument 2, one object of `Class` or a table of them (the exact class: a
// setting object goes through its GetBasedObject), and the flag at 3.
template <class Item, HRESULT (Vip::*Add)(Item**, ULONG, BOOL), const char* Class>
int AddResources(lua_State* L, void*, Vip* vip) {
  VisitObjectsArg(L, 2, Class, ObjectCheck::Exact, [](IUnknown*) {});
  const BOOL replace = lua_toboolean(L, 3) ? TRUE : FALSE;
  return RunGuarded(L, Class, [&] {
    std::vector<Item*> items;
    VisitObjectsArg(L, 2, Class, ObjectCheck::Exact,
                    [&](IUnknown* item) { items.push_back(static_cast<Item*>(item)); });
    PushResultCode(L, (vip->*Add)(items.empty() ? nullptr : items.data(), static_cast<ULONG>(items.size()), replace));
    return 1;
  });
}

int RemoveServerResource(lua_State* L, void*, Vip* vip) {
  const bool all = lua_isnoneornil(L, 2);
  if (!all) VisitObjectsArg(L, 2, names::kVipServerInfo, ObjectCheck::Exact, [](IUnknown*) {});
  return RunGuarded(L, names::kVipServerInfo, [&] {
    std::vector<IVipServerInfo*> servers;
    if (!all) {
      VisitObjectsArg(L, 2, names::kVipServerInfo, ObjectCheck::Exact,
                      [&](IUnknown* server) { servers.push_back(static_cast<IVipServerInfo*>(server)); });
    }
    const auto count = static_cast<ULONG>(servers.size());
    PushResultCode(L, vip->RemoveServerResource(RemovalArray(servers, all), count));
    return 1;
  });
}

// The peer-id texts of argument 2: one text or a table of them.
template <class Visit>
void VisitPeerIds(lua_State* L, Visit visit) {
  if (!lua_istable(L, 2)) {
    visit(ReadArg(L, 2, Arg::Text));
    return;
  }
  const size_t count = lua_objlen(L, 2);
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, static_cast<int>(i));
    visit(ReadArg(L, -1, Arg::Text));
    lua_pop(L, 1);
  }
}

// Each id becomes a peer description of the operator's own making that
// carries the id (its first 16 characters).
int RemovePeerResource(lua_State* L, void*, Vip* vip) {
  const bool all = lua_isnoneornil(L, 2);
  if (!all) {
    VisitPeerIds(L, [L](const ArgValue& id) {
      if (id.length < kPeerIdLength) luaL_argerror(L, 2, "peer ids of 16 characters expected");
    });
  }
  return RunGuarded(L, names::kVipPeerInfo, [&] {
    std::vector<platform::ComPtr<IVipPeerInfoSetting>> descriptions;
    HRESULT hr = S_OK;
    if (!all) {
      VisitPeerIds(L, [&](const ArgValue& id) {
        platform::ComPtr<IVipPeerInfoSetting> peer;
        if (SUCCEEDED(hr)) hr = vip->CreateVipPeerInfoSetting(peer.Out());
        if (SUCCEEDED(hr)) hr = peer->SetPeerId(reinterpret_cast<const BYTE*>(id.text));
        if (SUCCEEDED(hr)) descriptions.push_back(std::move(peer));
      });
    }
    if (FAILED(hr)) {
      PushResultCode(L, hr);
      return 1;
    }
    std::vector<IVipPeerInfo*> peers;
    for (const auto& description : descriptions) peers.push_back(description.Get());
    const auto count = static_cast<ULONG>(peers.size());
    PushResultCode(L, vip->RemovePeerResource(RemovalArray(peers, all), count));
    return 1;
  });
}

// Nothing at all, not even a result, when the operator has no VIP face.
int GetResourceDownloadSize(lua_State* L, void* block, Op*) {
  const auto type = static_cast<LONG>(ReadArg(L, 2, Arg::Int32).integer);
  Vip* vip = QueriedAs<Vip>(block);
  if (vip == nullptr) return 0;
  return RunGuarded(L, names::kTaskFileOperator, [&] {
    ULONGLONG bytes = 0;
    PushResultCode(L, vip->GetResourceDownloadSize(type, &bytes));
    PushU64(L, bytes);
    return 2;
  });
}

constexpr auto kTrackResourceStatusDetail =
    In<&Vip::TrackResourceStatusDetail, Arg::Int32, Arg::Bool>("TrackResourceStatusDetail");
constexpr MethodRow<Vip> kGetResourceCount{
    "GetResourceCount", {Arg::Int32}, 1,
    [](Vip* o, const LuaArgs& a, LuaOuts& out) {
      LONG count = 0;
      const HRESULT hr = o->GetResourceCount(static_cast<LONG>(a[0].integer), &count);
      out[0].integer = static_cast<uint64_t>(static_cast<int64_t>(count));
      return hr;
    },
    {Out::Int32}, 1, When::Always};

int SetVerifyInfo(lua_State* L, void*, Op* o) {
  auto* info = static_cast<ITaskVerifyInfo*>(ReadObjectArg(L, 2, names::kTaskVerifyInfo, ObjectCheck::Exact));
  return RunGuarded(L, names::kTaskFileOperator, [&] {
    PushResultCode(L, o->SetVerifyInfo(info));
    return 1;
  });
}

// The handler at 2 and its cookie at 3; no handler: no completion object.
template <class Callback, class Interface, HRESULT (Op::*Query)(Interface*, LONG)>
int QueryAsync(lua_State* L, void*, Op* o) {
  return StartWithHandler<Callback>(L, names::kTaskFileOperator, 2, HandlerUse::Optional,
                                    [&](Interface* callback, ULONG cookie) {
                                      return (o->*Query)(callback, static_cast<LONG>(cookie));
                                    });
}

// hr, then on success { [resource type] = { [origin] = bytes } }.
int GetFlowInfo(lua_State* L, void*, Op* o) {
  return RunGuarded(L, names::kTaskFileOperator, [&] {
    IResTypeFlow** flows = nullptr;
    ULONG count = 0;
    const HRESULT hr = o->GetFlowInfo(&flows, &count);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    lua_createtable(L, 0, static_cast<int>(count));
    for (ULONG i = 0; flows != nullptr && i < count; ++i) {
      platform::ComPtr<IResTypeFlow> flow;
      flow.Attach(flows[i]);  // each element's reference goes back with it
      if (!flow) continue;
      ULONG type = 0;
      ULONG origins = 0;
      flow->GetResourceType(&type);
      flow->GetOriginCount(&origins);
      lua_pushnumber(L, type);
      lua_createtable(L, 0, static_cast<int>(origins));
      for (ULONG j = 0; j < origins; ++j) {
        platform::ComPtr<IResOriginFlow> item;
        if (FAILED(flow->GetOriginItem(j, item.Out())) || !item) continue;
        ULONG origin = 0;
        ULONGLONG bytes = 0;
        item->GetOrigin(&origin);
        item->GetFlowSize(&bytes);
        lua_pushnumber(L, origin);
        PushU64(L, bytes);
        lua_rawset(L, -3);
      }
      lua_rawset(L, -3);
    }
    if (flows != nullptr) o->FreeFlowInfo(flows);
    return 2;
  });
}

// hr alone when no list came back; else hr, { {begin, length}, ... } and
// the list's flags.
int GetUnRecvdRangeList(lua_State* L, void*, Op* o) {
  return RunGuarded(L, names::kTaskFileOperator, [&] {
    platform::ComPtr<IUnRecvdRangeInfoList> list;
    PushResultCode(L, o->GetUnRecvdRangeList(list.Out()));
    if (!list) return 1;
    ULONG count = 0;
    ULONG flags = 0;
    list->GetCount(&count);
    list->GetInfoFlags(&flags);
    lua_createtable(L, static_cast<int>(count), 0);
    for (ULONG i = 0; i < count; ++i) {
      platform::ComPtr<IUnRecvdRangeInfo> item;
      list->GetItem(i, item.Out());
      lua_createtable(L, 2, 0);
      if (item) {
        ULONGLONG begin = 0;
        ULONGLONG length = 0;
        item->GetBegin(&begin);
        item->GetLength(&length);
        PushU64(L, begin);
        lua_rawseti(L, -2, 1);
        PushU64(L, length);
        lua_rawseti(L, -2, 2);
      }
      lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    PushInt32(L, flags);
    return 3;
  });
}

// The list belongs to the operator; there is nothing to give back.
int FreeUnRecvdRangeList(lua_State*, void*, Op*) { return 0; }

constexpr auto kRows = std::to_array<MethodRow<Op>>({
    HookRow<Op>("AddServerResource",
                &OnVip<&AddResources<IVipServerInfo, &Vip::AddServerResource, names::kVipServerInfo>>,
                "VipServerInfo or {VipServerInfo} -> hr"),
    HookRow<Op>("RemoveServerResource", &OnVip<&RemoveServerResource>,
                "[VipServerInfo or {VipServerInfo}] (none: all) -> hr"),
    HookRow<Op>("AddPeerResource", &OnVip<&AddResources<IVipPeerInfo, &Vip::AddPeerResource, names::kVipPeerInfo>>,
                "VipPeerInfo or {VipPeerInfo} -> hr"),
    HookRow<Op>("RemovePeerResource", &OnVip<&RemovePeerResource>, "[VipPeerInfo or {VipPeerInfo}] (none: all) -> hr"),
    HookRow<Op>(
        "CreateVipServerInfoSetting",
        &OnVip<&ObjectOut<IVipServerInfoSetting, &Vip::CreateVipServerInfoSetting, names::kVipServerInfoSetting>>,
        "-> hr, VipServerInfoSetting?"),
    HookRow<Op>("CreateVipPeerInfoSetting",
                &OnVip<&ObjectOut<IVipPeerInfoSetting, &Vip::CreateVipPeerInfoSetting, names::kVipPeerInfoSetting>>,
                "-> hr, VipPeerInfoSetting?"),
    HookRow<Op>("GetTaskExtra", &ObjectOut<ITaskExtra, &Op::GetTaskExtra, names::kTaskExtra>, "-> hr, TaskExtra?"),
    ValueOut<&Op::GetFileIndex, Out::Int32, When::OnSuccess>("GetFileIndex"),
    HookRow<Op>("GetResourceDownloadSize", &GetResourceDownloadSize, "int32 type -> hr, uint64 bytes"),
    HookRow<Op>("SetVerifyInfo", &SetVerifyInfo, "TaskVerifyInfo -> hr"),
    HookRow<Op>("CreateVerifyInfoSetting",
                &ObjectOut<ITaskVerifyInfoSetting, &Op::CreateVerifyInfoSetting, names::kTaskVerifyInfoSetting>,
                "-> hr, TaskVerifyInfoSetting?"),
    Queried<Op, kTrackResourceStatusDetail>(),
    Queried<Op, kGetResourceCount>(),
    HookRow<Op>("GetResourceStatusDetail",
                &OnVip<&ObjectOutWith<IResourceStatusDetail, &Vip::GetResourceStatusDetail,
                                      names::kResourceStatusDetail, Arg::Int32, Arg::Int32>>,
                "int32, int32 -> hr, ResourceStatusDetail?"),
    HookRow<Op>("QueryPlayInfoAsync",
                &QueryAsync<CTaskFileOperatorQueryPlayInfoCallback, ITaskFileOperatorQueryPlayInfoCallback,
                            &Op::QueryPlayInfoAsync>,
                "[handler, uint32 cookie] -> hr"),
    HookRow<Op>("QueryIndexInfoAsync",
                &QueryAsync<CTaskFileOperatorQueryIndexInfoCallback, ITaskFileOperatorQueryIndexInfoCallback,
                            &Op::QueryIndexInfoAsync>,
                "[handler, uint32 cookie] -> hr"),
    HookRow<Op>("GetFlowInfo", &GetFlowInfo, "-> hr; ok: {[resource type] = {[origin] = uint64 bytes}}"),
    HookRow<Op>("GetUnRecvdRangeArrayAsync",
                &QueryAsync<CTaskFileOperatorGetUnRecvdRangeCallback, ITaskFileOperatorGetUnRecvdRangeArrayCallback,
                            &Op::GetUnRecvdRangeArrayAsync>,
                "[handler, uint32 cookie] -> hr"),
    HookRow<Op>("GetUnRecvdRangeList", &GetUnRecvdRangeList,
                "-> hr; when a list came back: {{uint64 begin, uint64 length}}, int32 flags"),
    HookRow<Op>("FreeUnRecvdRangeList", &FreeUnRecvdRangeList, "-> nothing (the list is a Lua table)"),
});
constexpr ClassTable<Op, kRows.size()> kTable{names::kTaskFileOperator, HeldAs<Op>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods TaskFileOperatorMethods() { return kMethods; }

}  // namespace tessary::luahost
