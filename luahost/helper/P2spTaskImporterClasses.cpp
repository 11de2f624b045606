/*
 * Gives Lua scripts two classes: the importer of a partly downloaded P2SP file and the result it
 * yields. A script can start the work with RequestResultAsync, hear of it through its handler, and
 * fetch the result object with GetResult. That object then answers with its URLs, data file and
 * code pages. Each class has its own row table, and both become method lists at compile time.
 */
#include "luahost/callback/P2spTaskImporterCallbacks.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "tasktypes/p2sp/IP2spTaskImporterResult.h"

namespace tessary::luahost {
namespace {

using Importer = IP2spTaskImporter;
using Result = IP2spTaskImporterResult;

// There are no arguments besides the optional handler, so it starts at index 2, right after the
// object, with its cookie at 3.
int RequestResultAsync(lua_State* L, void*, Importer* importer) {
  return StartWithHandler<CP2spTaskImporterRequestResultCallbackImpl>(
      L, names::kP2spTaskImporter, 2, HandlerUse::Optional,
      [&](IP2spTaskImporterRequestResultCallback* callback, ULONG cookie) {
        return importer->RequestResultAsync(callback, cookie);
      });
}

constexpr auto kImporterRows = std::to_array<MethodRow<Importer>>({
    HookRow<Importer>("RequestResultAsync", &RequestResultAsync, "[handler, uint32 cookie] -> hr"),
    HookRow<Importer>("GetResult", &ObjectOut<Result, &Importer::GetResult, names::kP2spTaskImporterResult>,
                      "-> hr, P2spTaskImporterResult?"),
});
constexpr ClassTable<Importer, kImporterRows.size()> kImporterTable{names::kP2spTaskImporter, HeldAs<Importer>,
                                                                    kImporterRows, CollectLuaHolder};
constexpr auto kImporterMethods = MethodsOf<kImporterTable>();

// Written out by hand because it fills two outputs. The slots' own holders receive the texts, and
// the count of 2 must agree with the slots the lambda fills.
constexpr MethodRow<Result> kGetUrl{"GetUrl", {}, 0,
                                    [](Result* r, const LuaArgs&, LuaOuts& o) {
                                      return r->GetUrl(o[0].text.Out(), o[1].text.Out());
                                    },
                                    {Out::Text, Out::Text}, 2, When::Always};
constexpr MethodRow<Result> kGetCodePage{"GetCodePage", {}, 0,
                                         [](Result* r, const LuaArgs&, LuaOuts& o) {
                                           // Both start at -1, so a failing call that writes
                                           // nothing still gives the script a recognisable "no
                                           // code page" in each place, as When::Always pushes them
                                           // regardless.
                                           LONG url = -1, reference = -1;
                                           const HRESULT hr = r->GetCodePage(&url, &reference);
                                           // The cast to uint32_t keeps -1 as 0xFFFFFFFF in the
                                           // slot instead of spreading its sign over 64 bits.
                                           o[0].integer = static_cast<uint32_t>(url);
                                           o[1].integer = static_cast<uint32_t>(reference);
                                           return hr;
                                         },
                                         {Out::Int32, Out::Int32}, 2, When::Always};
constexpr auto kResultRows = std::to_array<MethodRow<Result>>({
    kGetUrl,
    ValueOut<&Result::GetDataFile, Out::Text>("GetDataFile"),
    kGetCodePage,
});
constexpr ClassTable<Result, kResultRows.size()> kResultTable{names::kP2spTaskImporterResult, HeldAs<Result>,
                                                              kResultRows, CollectLuaHolder};
constexpr auto kResultMethods = MethodsOf<kResultTable>();

}  // namespace

LuaClassMethods P2spTaskImporterMethods() { return kImporterMethods; }
LuaClassMethods P2spTaskImporterResultMethods() { return kResultMethods; }

}  // namespace tessary::luahost
