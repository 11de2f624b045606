/*
 * Lets Lua scripts call the eMule download helper: link parsing, network switches, the Kad port,
 * credit import and the task importer. Plain setters and getters are rows of a method family,
 * while hooks cover calls that return objects, several values or an answer through a callback.
 * Result order is not uniform: the hooks push the result code first, except the two built from
 * ValueThenResult, which push it last. An import started here finishes later through a callback
 * object that wraps the script's handler.
 */
#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"
#include "tasktypes/emule/IEd2kUrlInfo.h"
#include "tasktypes/emule/IEmuleDownloadHelper.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"

namespace tessary::luahost {
namespace {

using Helper = IEmuleDownloadHelper;
using Row = MethodRow<Helper>;
using CEmuleDownloadHelperImportUserCreditCallbackImpl =
    CCompleteOnlyCallbackT<IEmuleDownloadHelperImportUserCreditCallback, Helper, names::kEmuleDownloadHelper>;

// The parsed link when one came back.
int ParseEd2kUrl(lua_State* L, void*, Helper* helper) {
  const ArgValue link = ReadArg(L, 2, Arg::Text);
  // BstrOf makes a temporary BSTR that lives until the helper call returns. With When::Always the
  // object does not depend on the result code, so a script has to check both.
  return PushObjectResult<IEd2kUrlInfo, names::kEd2kUrlInfo, When::Always>(
      L, [&](IEd2kUrlInfo** info) { return helper->ParseEd2kUrl(BstrOf(link).Get(), info); });
}

// 2: the credit file; 3: optional handlers, 4: their cookie.
int ImportUserCreditAsync(lua_State* L, void*, Helper* helper) {
  const ArgValue file = ReadArg(L, 2, Arg::Text);
  // The 3 is the stack index where the handler starts, after the object at 1 and the file at 2.
  // The lambda borrows file and helper by reference, so it has to run before this function
  // returns; only the callback and the cookie may outlive it.
  return StartWithHandler<CEmuleDownloadHelperImportUserCreditCallbackImpl>(
      L, names::kEmuleDownloadHelper, 3, HandlerUse::Optional,
      [&](IEmuleDownloadHelperImportUserCreditCallback* callback, ULONG cookie) {
        return helper->ImportUserCreditAsync(BstrOf(file).Get(), callback, cookie);
      });
}

// 2, 3: the two paths, in the operation's order; the importer when one came back.
int CreateTaskImporter(lua_State* L, void*, Helper* helper) {
  const ArgValue path = ReadArg(L, 2, Arg::Text);
  const ArgValue secondPath = ReadArg(L, 3, Arg::Text);
  return PushObjectResult<IEmuleTaskImporter, names::kEmuleTaskImporter, When::Always>(
      L, [&](IEmuleTaskImporter** importer) {
        return helper->CreateTaskImporter(BstrOf(path).Get(), BstrOf(secondPath).Get(), importer);
      });
}

int ParseEd2kServerUrl(lua_State* L, void*, Helper* helper) {
  const ArgValue link = ReadArg(L, 2, Arg::Text);
  return RunGuarded(L, names::kEmuleDownloadHelper, [&] {
    platform::BstrHolder server;
    // Three results come back in every case, so their positions are fixed; a parse that fails
    // without writing the port leaves 0 in the third.
    USHORT port = 0;
    PushResultCode(L, helper->ParseEd2kServerUrl(BstrOf(link).Get(), server.Out(), &port));
    PushOut(L, OutSlot{0, std::move(server)}, Out::Text);
    lua_pushinteger(L, port);
    return 3;
  });
}

// These two push the value first and the result code second, as scripts
// written for them read it.
template <auto Call, Out Kind>
int ValueThenResult(lua_State* L, void*, Helper* helper) {
  // The type is taken from the helper method itself, and the braces zero it, so a failing call
  // that writes nothing hands the script 0 followed by the error code.
  family::OutValue<Call> value{};
  const HRESULT hr = (helper->*Call)(&value);
  PushOut(L, OutSlot{static_cast<uint64_t>(value), {}}, Kind);
  PushResultCode(L, hr);
  return 2;
}

// The ResultOnly rows have no value of their own: for the Is methods the answer is the result code
// itself, so a script must compare it rather than test it as a boolean.
constexpr auto kRows = std::to_array<Row>({
    HookRow<Helper>("ParseEd2kUrl", &ParseEd2kUrl, "text -> hr, Ed2kUrlInfo?"),
    HookRow<Helper>("ParseEd2kServerUrl", &ParseEd2kServerUrl, "text -> hr, text server, int32 port"),
    TextIn<&Helper::SetConfigurationFilePath>("SetConfigurationFilePath"),
    ValueOut<&Helper::GetConfigurationFilePath, Out::Text>("GetConfigurationFilePath"),
    HookRow<Helper>("ImportUserCreditAsync", &ImportUserCreditAsync, "text file, [handler, uint32 cookie] -> hr"),
    ValueIn<&Helper::SetCryptMode, Arg::UInt32>("SetCryptMode"),
    ValueOut<&Helper::GetCryptMode>("GetCryptMode"),
    ValueIn<&Helper::EnableCompression, Arg::Bool>("EnableCompression"),
    ResultOnly<&Helper::IsCompressionEnabled>("IsCompressionEnabled"),
    ValueIn<&Helper::SetSecureIdentFlags, Arg::UInt32>("SetSecureIdentFlags"),
    HookRow<Helper>("GetSecureIdentFlags", &ValueThenResult<&Helper::GetSecureIdentFlags, Out::Int32>,
                    "-> int32 flags, hr"),
    ValueIn<&Helper::EnableKad, Arg::Bool>("EnableKad"),
    ResultOnly<&Helper::IsKadEnabled>("IsKadEnabled"),
    ValueIn<&Helper::EnableEd2kServer, Arg::Bool>("EnableEd2kServer"),
    ResultOnly<&Helper::IsEd2kServerEnabled>("IsEd2kServerEnabled"),
    ValueIn<&Helper::EnableAich, Arg::Bool>("EnableAich"),
    ResultOnly<&Helper::IsAichEnabled>("IsAichEnabled"),
    ValueIn<&Helper::SetKadPort, Arg::U16>("SetKadPort"),
    HookRow<Helper>("GetKadPort", &ValueThenResult<&Helper::GetKadPort, Out::U16>, "-> uint16 port, hr"),
    TextIn<&Helper::SetNickName>("SetNickName"),
    ValueOut<&Helper::GetNickName, Out::Text>("GetNickName"),
    ResultOnly<&Helper::ConnectServer>("ConnectServer"),
    HookRow<Helper>("CreateTaskImporter", &CreateTaskImporter, "text path, text second path -> hr, EmuleTaskImporter?"),
});

constexpr ClassTable<Helper, kRows.size()> kTable{names::kEmuleDownloadHelper, HeldAs<Helper>, kRows,
                                                  CollectLuaHolder};
// The table is a template argument here, which is why it has to be a constexpr object at namespace
// scope.
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods EmuleDownloadHelperMethods() { return kMethods; }

}  // namespace tessary::luahost
