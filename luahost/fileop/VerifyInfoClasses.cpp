// The verification data of a file. A setting object holds the setting a
// file operator made and answers the read methods through its parent
// class; each setter asks the held object for the setting interface.
//
// Hash texts that do not decode whole (too short, too long, a pair that is
// no two digits, an odd length) are the Lua argument error: the operation
// never gets a part-zeroed hash, and no script reads a silent no-op as a
// success.

#include <algorithm>
#include <vector>

#include "luahost/fileop/FileOperatorClasses.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/helper/HashArgument.h"
#include "luahost/typed/TypedRows.h"
#include "taskmgr/info/ITaskVerifyInfo.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

using Info = ITaskVerifyInfo;
using Setting = ITaskVerifyInfoSetting;

constexpr size_t kHash20 = 20;
constexpr size_t kFileHashSize = 16;

// First the size (a query without a buffer), then the bytes. A setting
// without part hashes answers (S_OK, ""); any other failure of the size
// query is E_FAIL alone.
int GetBcidOrPartHash(lua_State* L, void*, Info* info) {
  return RunGuarded(L, names::kTaskVerifyInfo, [&] {
    ULONG size = 0;
    const HRESULT probe = info->GetBcidOrPartHash(nullptr, &size);
    if (probe == S_OK && size == 0) {
      PushResultCode(L, S_OK);
      PushHashText(L, nullptr, 0, true);
      return 2;
    }
    if (probe != E_OUTOFMEMORY || size == 0) {
      PushResultCode(L, E_FAIL);
      return 1;
    }
    std::vector<BYTE> bytes(size);
    const HRESULT hr = info->GetBcidOrPartHash(bytes.data(), &size);
    PushResultCode(L, hr);
    PushHashText(L, bytes.data(), std::min<size_t>(size, bytes.size()), SUCCEEDED(hr));
    return 2;
  });
}

// A hash of `Size` bytes from exactly 2 x Size digits.
template <HRESULT (Setting::*Set)(const BYTE*), size_t Size>
int HashIn(lua_State* L, void*, Setting* setting) {
  const ArgValue text = ReadArg(L, 2, Arg::Text);
  BYTE hash[Size] = {};
  if (!ReadHashText(text, hash, Size)) {
    return luaL_argerror(L, 2, Size == kFileHashSize ? "32 hexadecimal digits expected"
                                                     : "40 hexadecimal digits expected");
  }
  return RunGuarded(L, names::kTaskVerifyInfoSetting, [&] {
    PushResultCode(L, (setting->*Set)(hash));
    return 1;
  });
}

// Part hashes of any length: pairs of digits, at least one.
int SetBcidOrPartHash(lua_State* L, void*, Setting* setting) {
  const ArgValue text = ReadArg(L, 2, Arg::Text);
  if (!IsHexText(text.text, text.length)) return luaL_argerror(L, 2, "pairs of hexadecimal digits expected");
  return RunGuarded(L, names::kTaskVerifyInfoSetting, [&] {
    std::vector<BYTE> bytes(text.length / 2);
    LuaHexToBytes(text.text, static_cast<int>(text.length), bytes.data(), bytes.size());
    PushResultCode(L, setting->SetBcidOrPartHash(bytes.data(), static_cast<ULONG>(bytes.size())));
    return 1;
  });
}

constexpr auto kInfoRows = std::to_array<MethodRow<Info>>({
    HookRow<Info>("GetCid", &HashOut<&Info::GetCid, kHash20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    HookRow<Info>("GetGcid", &HashOut<&Info::GetGcid, kHash20>, "-> hr, hex (20 bytes; \"\" on failure)"),
    ValueOut<&Info::GetGcidSource, Out::U16>("GetGcidSource"),
    HookRow<Info>("GetBcidOrPartHash", &GetBcidOrPartHash, "-> hr, hex bytes?"),
    ValueOut<&Info::GetBlockSize, Out::Int32, When::OnSuccess>("GetBlockSize"),
    ValueOut<&Info::GetFileSize, Out::U64, When::OnSuccess>("GetFileSize"),
    ValueOut<&Info::GetControlFlag, Out::Int32, When::OnSuccess>("GetControlFlag"),
    ValueOut<&Info::GetSeedServerThreshold, Out::Int32, When::OnSuccess>("GetSeedServerThreshold"),
    ValueOut<&Info::GetPubFileSizeThreshold, Out::Int32, When::OnSuccess>("GetPubFileSizeThreshold"),
    ValueOut<&Info::GetLinkRank, Out::Int32, When::OnSuccess>("GetLinkRank"),
    ValueOut<&Info::GetDspiderControlFlag, Out::Int32, When::OnSuccess>("GetDspiderControlFlag"),
    ValueOut<&Info::GetFileExternName, Out::Text, When::OnSuccess>("GetFileExternName"),
    ValueOut<&Info::GetDownloadStrategy, Out::Int32, When::OnSuccess>("GetDownloadStrategy"),
    HookRow<Info>("GetFileHash", &HashOut<&Info::GetFileHash, kFileHashSize>, "-> hr, hex (16 bytes; \"\" on failure)"),
    HookRow<Info>("GetAichHash", &HashOut<&Info::GetAichHash, kHash20>, "-> hr, hex (20 bytes; \"\" on failure)"),
});
constexpr ClassTable<Info, kInfoRows.size()> kInfoTable{names::kTaskVerifyInfo, HeldAs<Info>, kInfoRows,
                                                        CollectLuaHolder};
constexpr auto kInfoMethods = MethodsOf<kInfoTable>();

constexpr auto kSettingRows = std::to_array<MethodRow<Setting>>({
    HookRow<Setting>("GetBasedObject", &BasedObject<Setting, names::kTaskVerifyInfo>, "-> TaskVerifyInfo"),
    HookRow<Setting>("SetCid", &HashIn<&Setting::SetCid, kHash20>, "hex hash -> hr"),
    HookRow<Setting>("SetGcid", &HashIn<&Setting::SetGcid, kHash20>, "hex hash -> hr"),
    ValueIn<&Setting::SetGcidSource, Arg::U16>("SetGcidSource"),
    HookRow<Setting>("SetBcidOrPartHash", &SetBcidOrPartHash, "hex bytes -> hr"),
    ValueIn<&Setting::SetBlockSize, Arg::UInt32>("SetBlockSize"),
    ValueIn<&Setting::SetFileSize, Arg::I64>("SetFileSize"),
    ValueIn<&Setting::SetControlFlag, Arg::UInt32>("SetControlFlag"),
    ValueIn<&Setting::SetSeedServerThreshold, Arg::UInt32>("SetSeedServerThreshold"),
    ValueIn<&Setting::SetPubFileSizeThreshold, Arg::UInt32>("SetPubFileSizeThreshold"),
    ValueIn<&Setting::SetLinkRank, Arg::U8>("SetLinkRank"),
    ValueIn<&Setting::SetDspiderControlFlag, Arg::U8>("SetDspiderControlFlag"),
    TextIn<&Setting::SetFileExternName>("SetFileExternName"),
    ValueIn<&Setting::SetDownloadStrategy, Arg::UInt32>("SetDownloadStrategy"),
    HookRow<Setting>("SetFileHash", &HashIn<&Setting::SetFileHash, kFileHashSize>, "hex hash -> hr"),
    HookRow<Setting>("SetAichHash", &HashIn<&Setting::SetAichHash, kHash20>, "hex hash -> hr"),
});
// No collector of its own: the parent's collects a setting object too.
constexpr ClassTable<Setting, kSettingRows.size()> kSettingTable{names::kTaskVerifyInfoSetting,
                                                                 QueriedAs<Setting>, kSettingRows};
constexpr auto kSettingMethods = MethodsOf<kSettingTable>();

}  // namespace

LuaClassMethods TaskVerifyInfoMethods() { return kInfoMethods; }
LuaClassMethods TaskVerifyInfoSettingMethods() { return kSettingMethods; }

}  // namespace tessary::luahost
