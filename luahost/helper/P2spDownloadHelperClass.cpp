/*
 * Lets Lua scripts call the P2SP download helper: taking URLs apart and building them, making
 * publish URLs, creating the importer of a partly downloaded file and reporting a deleted one.
 * Almost every method is a hook that reads its arguments, runs the helper call in a guard and
 * pushes the result code before anything else. ParseUrl and MakeUrl are counterparts, since the
 * object the first returns is of the class the second accepts. Two methods need the helper's
 * second interface and ask for it on each call.
 */
#include "luahost/frame/LuaClassNames.h"
#include "luahost/helper/HashArgument.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/method/LuaObjectArgs.h"
#include "taskmgr/info/IUrlInfo.h"
#include "tasktypes/p2sp/IP2spDownloadHelper.h"
#include "tasktypes/p2sp/IP2spTaskImporter.h"

extern "C" {
#include <lua5.1/lauxlib.h>
}

namespace tessary::luahost {
namespace {

using Helper = IP2spDownloadHelper;
using Row = MethodRow<Helper>;
using platform::ComPtr;

// An optional code page: absent or nil is -1, anything else lua_tointeger's reading.
ULONG CodePageAt(lua_State* L, int index) {
  // Types above 0 are real values, as none is -1 and nil is 0. So 65001 passes through unchanged,
  // a text that is no number reads as 0, and a missing argument becomes 0xFFFFFFFF, which is -1 in
  // 32 bits.
  return lua_type(L, index) > 0 ? static_cast<ULONG>(ReadArg(L, index, Arg::LenientInt).integer) : 0xFFFFFFFFu;
}

int ParseUrl(lua_State* L, void*, Helper* helper) {
  const ArgValue url = ReadArg(L, 2, Arg::Text);
  const ULONG codePage = CodePageAt(L, 3);
  return RunGuarded(L, names::kP2spDownloadHelper, [&] {
    // The helper returns a settable object, but it is pushed under the parsed-URL class, so
    // scripts get its getters and can pass it straight to MakeUrl.
    ComPtr<IUrlInfoSetting> info;
    PushResultCode(L, helper->ParseUrl(WideOf(url).c_str(), codePage, info.Out()));
    if (!info) return 1;
    PushLuaObject(L, names::kUrlInfo, info.Get());
    return 2;
  });
}

// The object must be of the parsed-URL class itself: a setting object is
// turned into its based object first.
int MakeUrl(lua_State* L, void*, Helper* helper) {
  auto* info = static_cast<IUrlInfo*>(ReadObjectArg(L, 2, names::kUrlInfo, ObjectCheck::Exact));
  return RunGuarded(L, names::kP2spDownloadHelper, [&] {
    platform::BstrHolder url;
    PushResultCode(L, helper->MakeUrl(info, url.Out()));
    // Pushed without looking at the code, so the script gets two results even on failure.
    PushOut(L, OutSlot{0, std::move(url)}, Out::Text);
    return 2;
  });
}

int ParseFileNameFromUrlPath(lua_State* L, void*, Helper* helper) {
  const ArgValue path = ReadArg(L, 2, Arg::Text);
  const ULONG codePage = CodePageAt(L, 3);
  return RunGuarded(L, names::kP2spDownloadHelper, [&] {
    platform::BstrHolder name;
    PushResultCode(L, helper->ParseFileNameFromUrlPath(WideOf(path).c_str(), codePage, name.Out()));
    PushOut(L, OutSlot{0, std::move(name)}, Out::Text);
    return 2;
  });
}

int CreateTaskImporter(lua_State* L, void*, Helper* helper) {
  const ArgValue path = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kP2spDownloadHelper, [&] {
    ComPtr<IP2spTaskImporter> importer;
    PushResultCode(L, helper->CreateTaskImporter(WideOf(path).c_str(), importer.Out()));
    // The pointer decides, not the code: without an importer the script gets the code alone.
    if (!importer) return 1;
    PushLuaObject(L, names::kP2spTaskImporter, importer.Get());
    return 2;
  });
}

// An optional text read as lua_tolstring reads it: absent or nil is "".
std::u16string OptionalText(lua_State* L, int index) {
  // A number is converted to its text, while a table or another unconvertible value makes
  // lua_tolstring return null and also ends as an empty text. No type error is raised, so
  // MakePublishUrl can call this inside its guard.
  size_t length = 0;
  const char* text = lua_isnoneornil(L, index) ? "" : lua_tolstring(L, index, &length);
  return utf8::Utf8ToUtf16(text == nullptr ? std::string_view() : std::string_view(text, length));
}

int MakePublishUrl(lua_State* L, void*, Helper* helper) {
  const auto sourceId = static_cast<LONG>(ReadArg(L, 2, Arg::Int32).integer);
  const ArgValue cidText = ReadArg(L, 3, Arg::Text);
  const ArgValue gcidText = ReadArg(L, 4, Arg::Text);
  const auto size = static_cast<ULONGLONG>(ReadArg(L, 5, Arg::I64).integer);
  BYTE cid[20], gcid[20];
  // Both hashes must be exactly 40 hexadecimal digits. One bad hash refuses the whole call before
  // the helper is asked for its second interface.
  if (!ReadHash20(cidText, cid) || !ReadHash20(gcidText, gcid)) {
    PushResultCode(L, E_INVALIDARG);
    return 1;
  }
  return RunGuarded(L, names::kP2spDownloadHelper, [&] {
    // The strings are named because their c_str pointers go into the kernel-side call below and
    // must stay valid until it returns.
    const std::u16string path = OptionalText(L, 6);
    const std::u16string host = OptionalText(L, 7);
    ComPtr<IP2spDownloadHelper2> second;
    ComPtr<Helper>(helper).QueryInterface(second);
    if (!second) {
      PushResultCode(L, E_NOINTERFACE);
      return 1;
    }
    platform::BstrHolder url;
    PushResultCode(L, second->MakePublishUrl(sourceId, cid, gcid, size, path.c_str(), host.c_str(), url.Out()));
    // As in the object hooks, a missing URL means one result, whatever the code says.
    if (url.IsNull()) return 1;
    PushOut(L, OutSlot{0, std::move(url)}, Out::Text);
    return 2;
  });
}

int NotifyHubLocalFileDeleted(lua_State* L, void*, Helper* helper) {
  const ArgValue path = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kP2spDownloadHelper, [&] {
    ComPtr<IP2spDownloadHelper2> second;
    ComPtr<Helper>(helper).QueryInterface(second);
    // A helper without the second interface gives E_INVALIDARG here, where MakePublishUrl gives
    // E_NOINTERFACE; scripts cannot use one test for both.
    PushResultCode(L, second ? second->NotifyHubLocalFileDeleted(WideOf(path).c_str()) : E_INVALIDARG);
    return 1;
  });
}

// Square brackets in the signature texts mark arguments that may be left out, and a question mark
// marks a result that may be missing.
constexpr auto kRows = std::to_array<Row>({
    HookRow<Helper>("CreateUrlInfoSetting",
                    &ObjectOut<IUrlInfoSetting, &Helper::CreateUrlInfoSetting, names::kUrlInfoSetting>,
                    "-> hr, UrlInfoSetting?"),
    HookRow<Helper>("ParseUrl", &ParseUrl, "text url, [int] code page -> hr, UrlInfo?"),
    HookRow<Helper>("MakeUrl", &MakeUrl, "UrlInfo -> hr, text url"),
    TextIn<&Helper::IsSchemaSupported>("IsSchemaSupported"),
    HookRow<Helper>("ParseFileNameFromUrlPath", &ParseFileNameFromUrlPath,
                    "text path, [int] code page -> hr, text name"),
    HookRow<Helper>("CreateTaskImporter", &CreateTaskImporter, "text path -> hr, P2spTaskImporter?"),
    HookRow<Helper>("MakePublishUrl", &MakePublishUrl,
                    "int32 source id, hex cid, hex gcid, int64 size, [text] path, [text] host -> hr, text url?"),
    HookRow<Helper>("NotifyHubLocalFileDeleted", &NotifyHubLocalFileDeleted, "text path -> hr"),
});

constexpr ClassTable<Helper, kRows.size()> kTable{names::kP2spDownloadHelper, HeldAs<Helper>, kRows,
                                                  CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods P2spDownloadHelperMethods() { return kMethods; }

}  // namespace tessary::luahost
