/*
 * Gives Lua scripts read access to a task's channel statistics through two classes, one for the
 * task's channels as a whole and one for a single tracked channel. A script gets the second kind
 * of object from the first by calling TrackChannel. Calls with one output use the shared row
 * templates; those with several outputs have functions here, which fill zeroed locals inside a
 * guarded frame and push hr ahead of the values.
 */
#include "luahost/channel/ChannelClasses.h"

#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/TypedRows.h"
#include "task/ITask.h"
#include "task/channel/ITaskChannelInfo.h"

namespace tessary::luahost {
namespace {

using Info = ITaskChannelInfo;
using Detail = ITaskChannelDetail;

// The cast to int32_t makes values from 2^31 upwards reach the script as negative numbers:
// 3000000000 arrives as -1294967296 and 4294967295 as -1.
void PushU32(lua_State* L, ULONG value) { lua_pushinteger(L, static_cast<int32_t>(value)); }

// Four values whatever the result: an index out of range gives zeros.
int GetBlockItem(lua_State* L, void*, Info* info) {
  // Read before the guarded frame, because a wrong argument raises a Lua error.
  const auto index = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kTaskChannelInfo, [&] {
    ULONGLONG begin = 0, end = 0;
    ULONG channel = 0;
    PushResultCode(L, info->GetBlockItem(index, &begin, &end, &channel));
    // A lua_Number is normally a double, so begin and end are exact up to 2^53 and rounded above
    // that.
    lua_pushnumber(L, static_cast<lua_Number>(begin));
    lua_pushnumber(L, static_cast<lua_Number>(end));
    PushU32(L, channel);
    return 4;
  });
}

// The counts follow only a success code.
int GetCommonP2sChannelServerInfo(lua_State* L, void*, Info* info) {
  return RunGuarded(L, names::kTaskChannelInfo, [&] {
    // The order of the array is the order of the call's out parameters and so of the script's
    // results; changing one means changing the other.
    ULONG values[2] = {};
    const HRESULT hr = info->GetCommonP2sChannelServerInfo(&values[0], &values[1]);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    for (ULONG value : values) PushU32(L, value);
    return 3;
  });
}
// Works like the server variant with five values: hr alone after a failure, otherwise hr and the
// five, six results in all.
int GetCommonP2pChannelPeerInfo(lua_State* L, void*, Info* info) {
  return RunGuarded(L, names::kTaskChannelInfo, [&] {
    ULONG values[5] = {};
    const HRESULT hr =
        info->GetCommonP2pChannelPeerInfo(&values[0], &values[1], &values[2], &values[3], &values[4]);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    for (ULONG value : values) PushU32(L, value);
    return 6;
  });
}

// Sizes are marked Out::U64 because they are 64-bit totals; a size row without it would fall back
// to the default output that the counts and speeds use.
constexpr auto kInfoRows = std::to_array<MethodRow<Info>>({
    HookRow<Info>("GetTask", &ObjectOnSuccess<ITask, &Info::GetTask, names::kTask>, "-> hr; ok: Task?"),
    ValueOut<&Info::GetBlockCount>("GetBlockCount"),
    HookRow<Info>("GetBlockItem", &GetBlockItem, "uint32 index -> hr, number begin, number end, uint32 channel"),
    ValueOut<&Info::GetOriginChannelDownloadSize, Out::U64>("GetOriginChannelDownloadSize"),
    ValueOut<&Info::GetCommonP2pChannelDownloadSize, Out::U64>("GetCommonP2pChannelDownloadSize"),
    ValueOut<&Info::GetCommonP2sChannelDownloadSize, Out::U64>("GetCommonP2sChannelDownloadSize"),
    ValueOut<&Info::GetOfflineChannelDownloadSize, Out::U64>("GetOfflineChannelDownloadSize"),
    ValueOut<&Info::GetVipChannelDownloadSize, Out::U64>("GetVipChannelDownloadSize"),
    ValueOut<&Info::GetInnerNatChannelDownloadSize, Out::U64>("GetInnerNatChannelDownloadSize"),
    HookRow<Info>("GetCommonP2sChannelServerInfo", &GetCommonP2sChannelServerInfo, "-> hr; ok: uint32, uint32"),
    HookRow<Info>("GetCommonP2pChannelPeerInfo", &GetCommonP2pChannelPeerInfo,
                  "-> hr; ok: uint32, uint32, uint32, uint32, uint32"),
    ValueOut<&Info::GetOriginChannelDownloadSpeed>("GetOriginChannelDownloadSpeed"),
    ValueOut<&Info::GetCommonP2pChannelDownloadSpeed>("GetCommonP2pChannelDownloadSpeed"),
    ValueOut<&Info::GetCommonP2sChannelDownloadSpeed>("GetCommonP2sChannelDownloadSpeed"),
    ValueOut<&Info::GetOfflineChannelDownloadSpeed>("GetOfflineChannelDownloadSpeed"),
    ValueOut<&Info::GetVipChannelDownloadSpeed>("GetVipChannelDownloadSpeed"),
    ValueOut<&Info::GetInnerNatChannelDownloadSpeed>("GetInnerNatChannelDownloadSpeed"),
    ValueOut<&Info::GetFreeDcdnChannelDownloadSpeed>("GetFreeDcdnChannelDownloadSpeed"),
    ValueOut<&Info::GetFreeDcdnChannelDownloadSize, Out::U64>("GetFreeDcdnChannelDownloadSize"),
    HookRow<Info>("TrackChannel", &ObjectAtOut<Detail, &Info::TrackChannel, names::kTaskChannelDetail>,
                  "uint32 -> hr, TaskChannelDetail?"),
});
// The rows have to be defined before the table and the table before its method list, since each is
// a compile-time constant built from the one before.
constexpr ClassTable<Info, kInfoRows.size()> kInfoTable{names::kTaskChannelInfo, HeldAs<Info>, kInfoRows,
                                                        CollectLuaHolder};
constexpr auto kInfoMethods = MethodsOf<kInfoTable>();

// The speed is a signed 32-bit value.
constexpr auto kDetailRows = std::to_array<MethodRow<Detail>>({
    ValueOut<&Detail::GetResourceType>("GetResourceType"),
    ValueOut<&Detail::GetDownloadSize, Out::U64>("GetDownloadSize"),
    ValueOut<&Detail::GetDownloadSpeed, Out::Int32>("GetDownloadSpeed"),
});
// The class name has to stay the one that the TrackChannel row pushes its object under.
constexpr ClassTable<Detail, kDetailRows.size()> kDetailTable{names::kTaskChannelDetail, HeldAs<Detail>, kDetailRows,
                                                              CollectLuaHolder};
constexpr auto kDetailMethods = MethodsOf<kDetailTable>();

}  // namespace

LuaClassMethods TaskChannelInfoMethods() { return kInfoMethods; }
LuaClassMethods TaskChannelDetailMethods() { return kDetailMethods; }

}  // namespace tessary::luahost
