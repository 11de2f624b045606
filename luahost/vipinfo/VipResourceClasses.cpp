// Setting objects keep the read pointer; every setter asks it for the
// setting interface. The 64-bit ids are read as 64-bit numbers, so ids
// above 2^31 can be set.

#include "luahost/vipinfo/VipResourceClasses.h"

#include <cstring>
#include <string>

#include "foundation/util/TextConversion.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/TypedRows.h"
#include "taskmgr/info/IVipPeerInfo.h"
#include "taskmgr/info/IVipServerInfo.h"

namespace tessary::luahost {
namespace {

using Server = IVipServerInfo;
using ServerSetting = IVipServerInfoSetting;
using Peer = IVipPeerInfo;
using PeerSetting = IVipPeerInfoSetting;

// GetPeerId and SetPeerId pass bare arrays of this size with no length beside them, so it must
// match what the peer interfaces read and write.
constexpr size_t kPeerIdSize = 16;

// A setting object over the held read pointer when the description can be
// written; no value otherwise.
constexpr Derivation kServerSetting[] = {{&IID_IVipServerInfoSetting, names::kVipServerInfoSetting}};
// Pairs the interface to ask for with the script class to push; the two must describe the same
// setting type, or methods of one class would run on another interface.
constexpr Derivation kPeerSetting[] = {{&IID_IVipPeerInfoSetting, names::kVipPeerInfoSetting}};

// An absent user agent is an empty one.
int SetUserAgent(lua_State* L, void*, ServerSetting* setting) {
  // An explicit nil counts as absent too. The setter is still called in both cases, with a
  // zero-length text, so a script can empty the user agent by passing nothing.
  const bool given = !lua_isnoneornil(L, 2);
  const ArgValue agent = given ? ReadArg(L, 2, Arg::Text) : ArgValue{0, "", 0};
  return RunGuarded(L, names::kVipServerInfoSetting, [&] {
    PushResultCode(L, setting->SetUserAgent(BstrOf(agent).Get()));
    return 1;
  });
}

// The 16 id bytes up to the first zero byte, on success.
int GetPeerId(lua_State* L, void*, Peer* peer) {
  return RunGuarded(L, names::kVipPeerInfo, [&] {
    // Filled with zeros first, so that bytes the getter leaves untouched end the text.
    BYTE id[kPeerIdSize] = {};
    const HRESULT hr = peer->GetPeerId(id);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    // For the bytes 'A', 'B', 0 and so on the length is 2. When no zero is found all 16 bytes are
    // pushed by length, so the array needs no terminator.
    const void* zero = std::memchr(id, 0, sizeof id);
    const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const BYTE*>(zero) - id) : sizeof id;
    lua_pushlstring(L, reinterpret_cast<const char*>(id), length);
    return 2;
  });
}

// A text of fewer than 16 bytes (up to its first zero byte) gives the
// default id of sixteen '0' characters.
int SetPeerId(lua_State* L, void*, PeerSetting* setting) {
  const ArgValue text = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kVipPeerInfoSetting, [&] {
    BYTE id[kPeerIdSize];
    // Only the first 16 bytes count: a text of 20 loses its last four, while one of 15 is replaced
    // as a whole and not padded.
    if (text.length >= kPeerIdSize) {
      std::memcpy(id, text.text, kPeerIdSize);
    } else {
      // The fill is the character '0', byte 48. Zero bytes would not do, as GetPeerId ends its
      // text at the first of them.
      std::memset(id, '0', kPeerIdSize);
    }
    PushResultCode(L, setting->SetPeerId(id));
    return 1;
  });
}

// The credential travels in the system's ANSI code page, as the host keeps it.
int GetAuthentication(lua_State* L, void*, Peer* peer) {
  return RunGuarded(L, names::kVipPeerInfo, [&] {
    platform::BstrHolder text;
    // The code is not tested, so the script gets two values even when the getter fails.
    PushResultCode(L, peer->GetAuthentication(text.Out()));
    std::string ansi;
    WideToAnsi(text.View().data(), text.Length(), ansi);
    lua_pushlstring(L, ansi.data(), ansi.size());
    return 2;
  });
}
int SetAuthentication(lua_State* L, void*, PeerSetting* setting) {
  // lua_isstring accepts a number as well, which lua_tostring then turns into a string in place on
  // the stack. Other types, nil included, are sent as an empty text instead of raising an error.
  const char* text = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
  // Counts up to the first zero byte, so a credential "ab\0cd" is cut to "ab" before it is
  // converted.
  const size_t length = std::strlen(text);
  return RunGuarded(L, names::kVipPeerInfoSetting, [&] {
    std::u16string wide;
    AnsiToWide(text, length, wide);
    // The temporary holder lives until the end of this statement, so the pointer from Get() stays
    // valid for the whole setter call.
    PushResultCode(L, setting->SetAuthentication(platform::BstrHolder(std::u16string_view(wide)).Get()));
    return 1;
  });
}

// Rows marked When::OnSuccess tie their value to the getter's success; the first three text rows
// leave ValueOut's default in place. The flag therefore shapes what a script receives after a
// failure and is worth checking when a row is added or copied.
constexpr auto kServerRows = std::to_array<MethodRow<Server>>({
    HookRow<Server>("GetDerivedObject", &DerivedObject<Server, kServerSetting>,
                    "-> the object as its most derived class"),
    ValueOut<&Server::GetUrl, Out::Text>("GetUrl"),
    ValueOut<&Server::GetReferenceUrl, Out::Text>("GetReferenceUrl"),
    ValueOut<&Server::GetCookie, Out::Text>("GetCookie"),
    ValueOut<&Server::GetResourceType, Out::Int32, When::OnSuccess>("GetResourceType"),
    ValueOut<&Server::GetMaxConnection, Out::Int32, When::OnSuccess>("GetMaxConnection"),
    ValueOut<&Server::GetUserAgent, Out::Text, When::OnSuccess>("GetUserAgent"),
    ValueOut<&Server::GetResourceLevel, Out::Int32, When::OnSuccess>("GetResourceLevel"),
    ValueOut<&Server::GetResourcePriority, Out::Int32, When::OnSuccess>("GetResourcePriority"),
});
constexpr ClassTable<Server, kServerRows.size()> kServerTable{names::kVipServerInfo, HeldAs<Server>, kServerRows,
                                                              CollectLuaHolder};
constexpr auto kServerMethods = MethodsOf<kServerTable>();

// SetUserAgent has its own function because its argument may be left out; the other texts go
// through TextIn.
constexpr auto kServerSettingRows = std::to_array<MethodRow<ServerSetting>>({
    HookRow<ServerSetting>("GetBasedObject", &BasedObject<ServerSetting, names::kVipServerInfo>, "-> VipServerInfo"),
    TextIn<&ServerSetting::SetUrl>("SetUrl"),
    TextIn<&ServerSetting::SetReferenceUrl>("SetReferenceUrl"),
    TextIn<&ServerSetting::SetCookie>("SetCookie"),
    ValueIn<&ServerSetting::SetResourceType, Arg::UInt32>("SetResourceType"),
    ValueIn<&ServerSetting::SetMaxConnection, Arg::UInt32>("SetMaxConnection"),
    HookRow<ServerSetting>("SetUserAgent", &SetUserAgent, "[text] -> hr"),
    ValueIn<&ServerSetting::SetResourceLevel, Arg::UInt32>("SetResourceLevel"),
    ValueIn<&ServerSetting::SetResourcePriority, Arg::UInt32>("SetResourcePriority"),
});
// The block holds the read pointer, not a setting interface, so QueriedAs stands where the read
// class has HeldAs; treating the block directly as a ServerSetting would call through the wrong
// interface.
constexpr ClassTable<ServerSetting, kServerSettingRows.size()> kServerSettingTable{
    names::kVipServerInfoSetting, QueriedAs<ServerSetting>, kServerSettingRows};
constexpr auto kServerSettingMethods = MethodsOf<kServerSettingTable>();

// The quoted names are what scripts call, so their spelling is part of the script interface:
// GetResourceProirity has to stay as it is and in step with its setter. GetPeerId and
// GetAuthentication are hooks because their results need converting first.
constexpr auto kPeerRows = std::to_array<MethodRow<Peer>>({
    HookRow<Peer>("GetDerivedObject", &DerivedObject<Peer, kPeerSetting>, "-> the object as its most derived class"),
    HookRow<Peer>("GetPeerId", &GetPeerId, "-> hr; ok: text peer id"),
    ValueOut<&Peer::GetIp, Out::Text>("GetIp"),
    ValueOut<&Peer::GetTcpPort, Out::U16>("GetTcpPort"),
    ValueOut<&Peer::GetUdpPort, Out::U16>("GetUdpPort"),
    ValueOut<&Peer::GetAbility>("GetAbility"),
    ValueOut<&Peer::GetResourceOrigin>("GetResourceOrigin"),
    ValueOut<&Peer::GetResourceType>("GetResourceType"),
    ValueOut<&Peer::GetResourceLevel>("GetResourceLevel"),
    ValueOut<&Peer::GetResourceProirity>("GetResourceProirity"),
    ValueOut<&Peer::GetRemoteTaskId, Out::U64>("GetRemoteTaskId"),
    ValueOut<&Peer::GetUploadResourceType>("GetUploadResourceType"),
    HookRow<Peer>("GetAuthentication", &GetAuthentication, "-> hr, text"),
});
constexpr ClassTable<Peer, kPeerRows.size()> kPeerTable{names::kVipPeerInfo, HeldAs<Peer>, kPeerRows,
                                                        CollectLuaHolder};
constexpr auto kPeerMethods = MethodsOf<kPeerTable>();

// The argument kinds differ on purpose of width: ports are read as 16-bit values, remote task and
// P2P ids as 64-bit ones. SetUploadResourceType alone uses LenientInt. SetP2pId has no matching
// getter in kPeerRows, so scripts cannot read that value back through the peer class.
constexpr auto kPeerSettingRows = std::to_array<MethodRow<PeerSetting>>({
    HookRow<PeerSetting>("GetBasedObject", &BasedObject<PeerSetting, names::kVipPeerInfo>, "-> VipPeerInfo"),
    HookRow<PeerSetting>("SetPeerId", &SetPeerId, "text (16 bytes; shorter: zeros) -> hr"),
    TextIn<&PeerSetting::SetIp>("SetIp"),
    ValueIn<&PeerSetting::SetTcpPort, Arg::U16>("SetTcpPort"),
    ValueIn<&PeerSetting::SetUdpPort, Arg::U16>("SetUdpPort"),
    ValueIn<&PeerSetting::SetAbility, Arg::UInt32>("SetAbility"),
    ValueIn<&PeerSetting::SetResourceOrigin, Arg::UInt32>("SetResourceOrigin"),
    ValueIn<&PeerSetting::SetResourceType, Arg::UInt32>("SetResourceType"),
    ValueIn<&PeerSetting::SetResourceLevel, Arg::UInt32>("SetResourceLevel"),
    ValueIn<&PeerSetting::SetResourceProirity, Arg::UInt32>("SetResourceProirity"),
    ValueIn<&PeerSetting::SetRemoteTaskId, Arg::I64>("SetRemoteTaskId"),
    ValueIn<&PeerSetting::SetUploadResourceType, Arg::LenientInt>("SetUploadResourceType"),
    HookRow<PeerSetting>("SetAuthentication", &SetAuthentication, "[text] -> hr"),
    ValueIn<&PeerSetting::SetP2pId, Arg::I64>("SetP2pId"),
});
// As with servers, the setting interface is asked for from the held read pointer, so these methods
// depend on the description answering IID_IVipPeerInfoSetting.
constexpr ClassTable<PeerSetting, kPeerSettingRows.size()> kPeerSettingTable{
    names::kVipPeerInfoSetting, QueriedAs<PeerSetting>, kPeerSettingRows};
constexpr auto kPeerSettingMethods = MethodsOf<kPeerSettingTable>();

}  // namespace

LuaClassMethods VipServerInfoMethods() { return kServerMethods; }
LuaClassMethods VipServerInfoSettingMethods() { return kServerSettingMethods; }
LuaClassMethods VipPeerInfoMethods() { return kPeerMethods; }
LuaClassMethods VipPeerInfoSettingMethods() { return kPeerSettingMethods; }

}  // namespace tessary::luahost
