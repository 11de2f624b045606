/*
 * Offers VIP task maps to scripts through three method tables. The creator finds or makes the
 * manager for a module name and pushes it inside a wrapper object; the wrapper's methods read ids
 * from the Lua stack, call the manager and push its result code ahead of other values; the record
 * lookups push record objects that own the reference the listing added. Managers stay in the
 * creator's map, while wrappers and records give up their references in their collectors.
 */
#include "luahost/vip/VipTaskMapClasses.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel/tessary/CTessary.h"
#include "kernel/vip/CVipAccelerateTaskMapMgr.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/sink/SinkListeners.h"
#include "luahost/vip/CVipAccelerateTaskMapMgrEvent.h"
#include "luahost/vip/VipDecimal.h"

namespace tessary::luahost {
namespace {

using Manager = IVipAccelerateTaskMapMgr;
using MgrObject = CVipAccelerateTaskMapMgrEvent;
using Record = IAccelerateTaskMap;

// One manager per module name (compared bytewise), for the life of the
// process. A failed creation is not kept, so a later request tries again
// rather than finding a null manager reported as success.
struct CVipTaskMgrCreator {
  std::map<std::string, Manager*> managers;  // one reference each
};

CVipTaskMgrCreator* CreatorOf(void* block) { return static_cast<CVipTaskMgrCreator*>(block); }

int GetVipAccelerateTaskMapMgr(lua_State* L, void*, CVipTaskMgrCreator* creator) {
  const ArgValue name = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kVipTaskMgrCreator, [&] {
    const std::string module(name.text, name.length);
    // Stays S_OK when the name is already in the map, since only a creation can fail.
    HRESULT hr = S_OK;
    auto found = creator->managers.find(module);
    if (found == creator->managers.end()) {
      Manager* manager = nullptr;
      QzTessary::CTessary* kernel = QzTessary::CTessary::GetInstance();
      hr = kernel == nullptr ? E_FAIL
                             : CVipAccelerateTaskMapMgr::Create(kernel->GetCommandMgr(), WideOf(name).c_str(), &manager);
      // The map keeps the reference that came from Create, and Push adds one more for the wrapper.
      // Collecting a script object therefore leaves the manager alive for the next request with
      // the same name.
      if (SUCCEEDED(hr) && manager != nullptr) found = creator->managers.emplace(module, manager).first;
    }
    PushResultCode(L, hr);
    // After a failed creation `found` is still the end iterator, so the script gets the failure
    // code and a wrapper over null, whose methods MgrObjectOf turns away.
    MgrObject::Push(L, found == creator->managers.end() ? nullptr : found->second);
    return 2;
  });
}

constexpr auto kCreatorRows = std::to_array<MethodRow<CVipTaskMgrCreator>>({
    HookRow<CVipTaskMgrCreator>("GetVipAccelerateTaskMapMgr", &GetVipAccelerateTaskMapMgr,
                                "text module -> hr, VipTaskMgr or nil"),
});
constexpr ClassTable<CVipTaskMgrCreator, kCreatorRows.size()> kCreatorTable{names::kVipTaskMgrCreator, CreatorOf,
                                                                            kCreatorRows};
constexpr auto kCreatorMethods = MethodsOf<kCreatorTable>();

// A manager object without a manager answers nothing.
MgrObject* MgrObjectOf(void* block) {
  auto* object = static_cast<MgrObject*>(block);
  // The manager methods below rely on this test: they use object->Manager() without checking it
  // again.
  return object->Manager() != nullptr ? object : nullptr;
}

// A decimal id text at `index`, or false (no values) when there is none.
bool IdTextAt(lua_State* L, int index, ULONGLONG& id) {
  // A number is accepted too, but Lua 5.1 turns it into text with 14 significant digits by
  // default, so longer ids have to be passed as strings.
  if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return false;
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  id = ParseDecimalId({text, length});
  return true;
}

// Optional raw bytes of a Lua string, embedded zeros included.
std::string_view BytesAt(lua_State* L, int index) {
  // The type is 0 for nil and -1 for a missing argument, and both mean no bytes. A value that is
  // neither string nor number raises a Lua error in luaL_checklstring. The view points into Lua's
  // own string, so it is valid only while that value stays on the stack.
  if (lua_type(L, index) <= 0) return {};
  size_t length = 0;
  const char* bytes = luaL_checklstring(L, index, &length);
  return {bytes, length};
}
const BYTE* DataOf(std::string_view bytes) {
  // Empty data goes to the manager as a null pointer, together with a size of 0.
  return bytes.empty() ? nullptr : reinterpret_cast<const BYTE*>(bytes.data());
}

// The record object at `index`, or null.
Record* RecordAt(lua_State* L, int index) {
  // luaL_checkudata raises a Lua error for a value of another class, so null comes back only for a
  // record object whose block has been emptied, as CollectRecord does.
  return static_cast<Record*>(*static_cast<void**>(luaL_checkudata(L, index, names::kAccelerateTaskMap)));
}

int SetCurrentUserId(lua_State* L, void*, MgrObject* object) {
  ULONGLONG id = 0;
  // Without an id the manager is not called and the script receives no values, not even a result
  // code.
  if (!IdTextAt(L, 2, id)) return 0;
  PushResultCode(L, object->Manager()->SetCurrentUserId(id));
  return 1;
}

int GetCurrentUserId(lua_State* L, void*, MgrObject* object) {
  return RunGuarded(L, names::kVipTaskMgr, [&] {
    ULONGLONG id = 0;
    const HRESULT hr = object->Manager()->GetCurrentUserId(&id);
    PushResultCode(L, hr);
    // On failure the code is the only value, so a script that assigns two variables finds nil in
    // the second.
    if (FAILED(hr)) return 1;
    lua_pushstring(L, FormatDecimalId(id).c_str());
    return 2;
  });
}

int CreateAccelerateTaskMap(lua_State* L, void*, MgrObject* object) {
  ULONGLONG server = 0;
  if (!IdTextAt(L, 2, server)) return 0;
  // Unlike the server id, these two ids are read as signed 64-bit numbers and keep their bits in
  // the cast: -1 becomes 2^64-1.
  const auto local = static_cast<ULONGLONG>(ReadArg(L, 3, Arg::I64).integer);
  const auto second = static_cast<ULONGLONG>(ReadArg(L, 4, Arg::I64).integer);
  const std::string_view data = BytesAt(L, 5);
  PushResultCode(L, object->Manager()->CreateAccelerateTaskMap(server, local, second, DataOf(data),
                                                               static_cast<ULONG>(data.size())));
  return 1;
}

// The listings: a first call with the buffer the scripts' face promises, and a
// second with a buffer of the size the first reported when it was short.
template <HRESULT (Manager::*Call)(ULONGLONG*, ULONG*), bool AsText>
int ListIds(lua_State* L, void*, MgrObject* object) {
  return RunGuarded(L, names::kVipTaskMgr, [&] {
    ULONG count = 0;
    std::vector<ULONGLONG> ids;
    // A null buffer with a count of 0 asks only for the size. VIP_MAP_ARRAY_TOO_SHORT means that
    // `count` now holds the number of ids; after another result `ids` stays empty and so does the
    // script's table.
    HRESULT hr = (object->Manager()->*Call)(nullptr, &count);
    if (hr == VIP_MAP_ARRAY_TOO_SHORT) {
      ids.assign(count, 0);
      hr = (object->Manager()->*Call)(ids.data(), &count);
    }
    PushResultCode(L, hr);
    lua_newtable(L);
    // Both bounds are needed: `count` can be changed by the second call, and without that call
    // `ids` is empty. If the buffer has 3 places and the count comes back as 5, three ids are
    // read.
    for (size_t i = 0; i < std::min<size_t>(count, ids.size()); ++i) {
      if (ids[i] == 0) continue;
      if constexpr (AsText) {
        lua_pushstring(L, FormatDecimalId(ids[i]).c_str());
      } else {
        // The cast to signed makes 2^64-1 come out as -1. A double holds whole numbers exactly
        // only up to 2^53, so larger ids are rounded here, which the text form avoids.
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<LONGLONG>(ids[i])));
      }
      // The key follows the place in the buffer and not the number of ids pushed: {7, 0, 9} gives
      // t[1] = 7 and t[3] = 9, with nothing at 2.
      lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 2;
  });
}

// Runs a record lookup and returns its code with a table of record objects. `fetch` is called with
// room for one record and, when that is too short, once more with room for the reported count, so
// it must be repeatable.
template <class Fetch>
int ListRecords(lua_State* L, Fetch fetch) {
  return RunGuarded(L, names::kVipTaskMgr, [&] {
    std::vector<Record*> records(1, nullptr);
    ULONG count = 1;
    HRESULT hr = fetch(records.data(), &count);
    if (hr == VIP_MAP_ARRAY_TOO_SHORT) {
      // A record that the first call stored even though the buffer was short carries a reference,
      // which would be lost when assign overwrites the buffer.
      for (Record* record : records) {
        if (record != nullptr) record->Release();
      }
      records.assign(count, nullptr);
      hr = fetch(records.data(), &count);
    }
    PushResultCode(L, hr);
    lua_newtable(L);
    // Walks the whole buffer rather than `count` places, so that a record stored beyond the count
    // is still released below.
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i] == nullptr) continue;
      // The record object takes over the reference the listing added.
      if (i >= count || QZLRT_PushQZObject(L, names::kAccelerateTaskMap, records[i]) == 0) {
        records[i]->Release();
        // A failed push leaves one value above the table, and it has to go before the next
        // lua_rawseti. For i >= count the push was skipped, and a pop would remove the table
        // itself.
        if (i < count) lua_pop(L, 1);
        continue;
      }
      lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 2;
  });
}

int GetAccelerateTaskMapByLocalTaskInfo(lua_State* L, void*, MgrObject* object) {
  const auto local = static_cast<ULONGLONG>(ReadArg(L, 2, Arg::I64).integer);
  const auto second = static_cast<ULONGLONG>(ReadArg(L, 3, Arg::I64).integer);
  return ListRecords(L, [&](Record** records, ULONG* count) {
    return object->Manager()->GetAccelerateTaskMapByLocalTaskInfo(local, second, records, count);
  });
}

int GetAccelerateTaskMapByServerTaskId(lua_State* L, void*, MgrObject* object) {
  ULONGLONG server = 0;
  if (!IdTextAt(L, 2, server)) return 0;
  // The id is captured by reference, which holds because ListRecords makes its calls before it
  // returns.
  return ListRecords(L, [&](Record** records, ULONG* count) {
    return object->Manager()->GetAccelerateTaskMapByServerTaskId(server, records, count);
  });
}

int SetAccelerateTaskMapUserData(lua_State* L, void*, MgrObject* object) {
  Record* record = RecordAt(L, 2);
  const std::string_view data = BytesAt(L, 3);
  if (record == nullptr) return 0;
  PushResultCode(L, object->Manager()->SetAccelerateTaskMapUserData(record, DataOf(data),
                                                                    static_cast<ULONG>(data.size())));
  return 1;
}

int SetAccelerateTaskMapServerTaskId(lua_State* L, void*, MgrObject* object) {
  Record* record = RecordAt(L, 2);
  ULONGLONG server = 0;
  // The record is tested first; an emptied record or a missing id ends the call with no values and
  // without reaching the manager.
  if (record == nullptr || !IdTextAt(L, 3, server)) return 0;
  PushResultCode(L, object->Manager()->SetAccelerateTaskMapServerTaskId(record, server));
  return 1;
}

int RemoveAccelerateTaskMapByLocalTaskId(lua_State* L, void*, MgrObject* object) {
  const auto local = static_cast<ULONGLONG>(ReadArg(L, 2, Arg::I64).integer);
  const auto second = static_cast<ULONGLONG>(ReadArg(L, 3, Arg::I64).integer);
  // Lua counts only nil, false and a missing argument as false, so passing 0 selects every user.
  const BOOL everyUser = lua_toboolean(L, 4) ? TRUE : FALSE;
  PushResultCode(L, object->Manager()->RemoveAccelerateTaskMapByLocalTaskId(local, second, everyUser));
  return 1;
}

int AttachEvent(lua_State* L, void*, MgrObject* object) {
  return AttachSinkListener(L, object->Manager(), &Manager::AttachEvent, &Manager::DetachEvent, *object);
}
int DetachEvent(lua_State* L, void*, MgrObject* object) {
  return DetachSinkListener(L, object->Manager(), &Manager::DetachEvent, *object);
}

// Adapts a manager method without parameters to the form a table row expects. Only the result code
// goes back, so a row using it declares no outputs.
template <auto Call>
HRESULT Forward(MgrObject* object, const LuaArgs&, LuaOuts&) {
  return (object->Manager()->*Call)();
}
constexpr MethodRow<MgrObject> kLoad{"LoadAccelerateTaskMapAsync", {}, 0, &Forward<&Manager::LoadAccelerateTaskMapAsync>,
                                     {}, 0, When::Always};
constexpr MethodRow<MgrObject> kGetLoadStatus{"GetLoadStatus", {}, 0,
                                              [](MgrObject* object, const LuaArgs&, LuaOuts& o) {
                                                ULONG status = 0;
                                                const HRESULT hr = object->Manager()->GetLoadStatus(&status);
                                                // Stored without testing `hr`, so a failed call that
                                                // leaves `status` alone reports 0.
                                                o[0].integer = status;
                                                return hr;
                                              },
                                              {Out::Int32}, 1, When::Always};

// Hook rows work on the Lua stack themselves, and their last text describes the arguments and
// results. kLoad and kGetLoadStatus instead declare theirs and receive LuaArgs and LuaOuts.
constexpr auto kManagerRows = std::to_array<MethodRow<MgrObject>>({
    HookRow<MgrObject>("SetCurrentUserId", &SetCurrentUserId, "decimal text id -> hr"),
    HookRow<MgrObject>("GetCurrentUserId", &GetCurrentUserId, "-> hr; ok: decimal text id"),
    HookRow<MgrObject>("CreateAccelerateTaskMap", &CreateAccelerateTaskMap,
                       "decimal text server id, int64 local id, int64 second id, bytes data -> hr"),
    kLoad,
    kGetLoadStatus,
    HookRow<MgrObject>("GetAllAccelerateLocalTaskId", &ListIds<&Manager::GetAllAccelerateLocalTaskId, false>,
                       "-> hr, {number}"),
    HookRow<MgrObject>("GetAllAccelerateServerTaskId", &ListIds<&Manager::GetAllAccelerateServerTaskId, true>,
                       "-> hr, {decimal text}"),
    HookRow<MgrObject>("GetAccelerateTaskMapByLocalTaskInfo", &GetAccelerateTaskMapByLocalTaskInfo,
                       "int64 local id, int64 second id -> hr, {AccelerateTaskMap}"),
    HookRow<MgrObject>("GetAccelerateTaskMapByServerTaskId", &GetAccelerateTaskMapByServerTaskId,
                       "decimal text server id -> hr, {AccelerateTaskMap}"),
    HookRow<MgrObject>("SetAccelerateTaskMapUserData", &SetAccelerateTaskMapUserData, "AccelerateTaskMap, bytes -> hr"),
    HookRow<MgrObject>("SetAccelerateTaskMapServerTaskId", &SetAccelerateTaskMapServerTaskId,
                       "AccelerateTaskMap, decimal text server id -> hr"),
    HookRow<MgrObject>("RemoveAccelerateTaskMapByLocalTaskId", &RemoveAccelerateTaskMapByLocalTaskId,
                       "int64 local id, int64 second id, bool every user -> hr"),
    HookRow<MgrObject>("AttachEvent", &AttachEvent, "event (index or name), function -> hr, int32 cookie"),
    HookRow<MgrObject>("DetachEvent", &DetachEvent, "int32 cookie -> hr"),
});
// Collect reads the userdata block itself instead of going through MgrObjectOf, so a wrapper
// without a manager is still freed.
constexpr ClassTable<MgrObject, kManagerRows.size()> kManagerTable{names::kVipTaskMgr, MgrObjectOf, kManagerRows,
                                                                   MgrObject::Collect};
constexpr auto kManagerMethods = MethodsOf<kManagerTable>();

Record* RecordOf(void* block) { return static_cast<Record*>(block); }

int GetServerTaskId(lua_State* L, void*, Record* record) {
  return RunGuarded(L, names::kAccelerateTaskMap, [&] {
    ULONGLONG id = 0;
    // Two values are returned even on failure, unlike in GetCurrentUserId; the id text is then "0"
    // unless the record wrote something else.
    PushResultCode(L, record->GetServerTaskId(&id));
    lua_pushstring(L, FormatDecimalId(id).c_str());
    return 2;
  });
}

int GetLocalTaskInfo(lua_State* L, void*, Record* record) {
  ULONGLONG local = 0, second = 0;
  // Both ids start at 0 and are pushed whatever the code says, so a script has to look at the code
  // before it uses them.
  PushResultCode(L, record->GetLocalTaskInfo(&local, &second));
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<LONGLONG>(local)));
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<LONGLONG>(second)));
  return 3;
}

int GetUserData(lua_State* L, void*, Record* record) {
  return RunGuarded(L, names::kAccelerateTaskMap, [&] {
    ULONG size = 0;
    // This is the code the script sees. A failed size query that leaves `size` at 0 gives an empty
    // string, and a failure to read the bytes afterwards shows only as an empty string beside this
    // code.
    PushResultCode(L, record->GetUserDataSize(&size));
    std::string data(size, '\0');
    if (size > 0 && FAILED(record->GetUserData(reinterpret_cast<BYTE*>(data.data())))) data.clear();
    lua_pushlstring(L, data.data(), data.size());
    return 2;
  });
}

// The record's block holds the interface itself, with its one reference.
int CollectRecord(lua_State* L) {
  auto** block = static_cast<void**>(lua_touserdata(L, 1));
  if (block != nullptr && *block != nullptr) {
    // Once released, the pointer is cleared: a second collection then does nothing, and RecordAt
    // finds null instead of a record that may be gone.
    static_cast<Record*>(*block)->Release();
    *block = nullptr;
  }
  return 0;
}

constexpr auto kRecordRows = std::to_array<MethodRow<Record>>({
    HookRow<Record>("GetServerTaskId", &GetServerTaskId, "-> hr, decimal text id"),
    HookRow<Record>("GetLocalTaskInfo", &GetLocalTaskInfo, "-> hr, number local id, number second id"),
    HookRow<Record>("GetUserData", &GetUserData, "-> hr, bytes"),
});
constexpr ClassTable<Record, kRecordRows.size()> kRecordTable{names::kAccelerateTaskMap, RecordOf, kRecordRows,
                                                              CollectRecord};
constexpr auto kRecordMethods = MethodsOf<kRecordTable>();

}  // namespace

void* VipTaskMgrCreatorGetter(intptr_t) {
  // Held through a plain pointer, so no static destructor runs at process exit and the managers in
  // the map are not released then.
  static auto* creator = new CVipTaskMgrCreator;
  return creator;
}

LuaClassMethods VipTaskMgrCreatorMethods() { return kCreatorMethods; }
LuaClassMethods VipTaskMgrMethods() { return kManagerMethods; }
LuaClassMethods AccelerateTaskMapMethods() { return kRecordMethods; }

}  // namespace tessary::luahost
