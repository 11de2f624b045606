/*
 * Lets Lua scripts call the BT download helper. Each row of one table ties a script method name
 * either to a helper method, through a ready-made family, or to a hook function written here for
 * calls whose results need more care. A hook reads its arguments from the Lua stack, calls the
 * helper, then pushes the result code first and whatever came back after it. The parser and
 * importer objects made here reach scripts under Lua classes of their own.
 */
#include "luahost/frame/LuaClassNames.h"
#include "luahost/helper/HashArgument.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/typed/TypedRows.h"
#include "tasktypes/bt/IBtDownloadHelper.h"
#include "tasktypes/bt/IBtSeedFileParser.h"
#include "tasktypes/bt/IBtTaskImporter.h"

namespace tessary::luahost {
namespace {

using Helper = IBtDownloadHelper;
using Row = MethodRow<Helper>;

// The info hash as 40 upper-case digits, on success only.
int ParseMagnetUrl(lua_State* L, void*, Helper* helper) {
  // Arguments are read outside the guarded block because a wrong type can raise a Lua error; in
  // Lua built as C that is a longjmp, which would skip the destructors of C++ objects already
  // made.
  const ArgValue link = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kBtDownloadHelper, [&] {
    BYTE hash[20] = {};
    const HRESULT hr = helper->ParseMagnetUrl(WideOf(link).c_str(), hash);
    PushResultCode(L, hr);
    if (FAILED(hr)) return 1;
    PushHashText(L, hash, sizeof hash, true);
    return 2;
  });
}

// The parser and the importer only on success; one handed back with a
// failure is released.
int CreateSeedFileParser(lua_State* L, void*, Helper* helper) {
  const ArgValue path = ReadArg(L, 2, Arg::Text);
  return PushObjectResult<IBtSeedFileParser, names::kBtSeedFileParser, When::OnSuccess>(
      L, [&](IBtSeedFileParser** parser) { return helper->CreateSeedFileParser(WideOf(path).c_str(), parser); });
}

// 2: the unfinished download's temporary file, 3: its seed file.
int CreateTaskImporter(lua_State* L, void*, Helper* helper) {
  const ArgValue dataPath = ReadArg(L, 2, Arg::Text);
  const ArgValue seedFile = ReadArg(L, 3, Arg::Text);
  return PushObjectResult<IBtTaskImporter, names::kBtTaskImporter, When::OnSuccess>(
      L, [&](IBtTaskImporter** importer) {
        return helper->CreateTaskImporter(WideOf(dataPath).c_str(), WideOf(seedFile).c_str(), importer);
      });
}

// Exactly 40 hexadecimal digits, else E_INVALIDARG alone; the link when one came back.
int MakeMagnetUrl(lua_State* L, void*, Helper* helper) {
  const ArgValue hashText = ReadArg(L, 2, Arg::Text);
  BYTE hash[20];
  // Checked before the helper is touched: 39 or 41 digits, or one letter past f, ends here with no
  // second result.
  if (!ReadHash20(hashText, hash)) {
    PushResultCode(L, E_INVALIDARG);
    return 1;
  }
  return RunGuarded(L, names::kBtDownloadHelper, [&] {
    platform::ComPtr<IBtDownloadHelper2> second;
    // MakeMagnetUrl belongs to the second interface, which a helper may not offer; the temporary
    // ComPtr lasts only for the query.
    platform::ComPtr<Helper>(helper).QueryInterface(second);
    if (!second) {
      PushResultCode(L, E_NOINTERFACE);
      return 1;
    }
    platform::BstrHolder link;
    PushResultCode(L, second->MakeMagnetUrl(hash, link.Out()));
    // A null link gives one result even when the code reports success, so scripts must test the
    // second value.
    if (link.IsNull()) return 1;
    PushOut(L, OutSlot{0, std::move(link)}, Out::Text);
    return 2;
  });
}

// In the signature texts "ok:" stands before results that come only on success, and a question
// mark follows one that may be missing.
constexpr auto kRows = std::to_array<Row>({
    HookRow<Helper>("CreateSeedFileParser", &CreateSeedFileParser, "text path -> hr; ok: BtSeedFileParser?"),
    HookRow<Helper>("CreateTaskImporter", &CreateTaskImporter,
                    "text data path, text seed file -> hr; ok: BtTaskImporter?"),
    ValueIn<&Helper::SetScheduledSeedingPeriod, Arg::UInt32>("SetScheduledSeedingPeriod"),
    ValueOut<&Helper::GetScheduledSeedingPeriod>("GetScheduledSeedingPeriod"),
    TextIn<&Helper::SetConfigurationFilePath>("SetConfigurationFilePath"),
    ValueOut<&Helper::GetConfigurationFilePath, Out::Text>("GetConfigurationFilePath"),
    HookRow<Helper>("ParseMagnetUrl", &ParseMagnetUrl, "text -> hr; ok: hex info hash"),
    TextIn<&Helper::SetMagnetDownloadSavePath>("SetMagnetDownloadSavePath"),
    ValueOut<&Helper::GetMagnetDownloadSavePath, Out::Text, When::OnSuccess>("GetMagnetDownloadSavePath"),
    HookRow<Helper>("MakeMagnetUrl", &MakeMagnetUrl, "hex info hash (40 digits) -> hr, text?"),
});

constexpr ClassTable<Helper, kRows.size()> kTable{names::kBtDownloadHelper, HeldAs<Helper>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods BtDownloadHelperMethods() { return kMethods; }

}  // namespace tessary::luahost
