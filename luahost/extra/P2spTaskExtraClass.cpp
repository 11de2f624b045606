// The P2sp extra class: each method asks the held extra for its P2sp
// interface at the call (QueriedAs); the user agent lives on a second
// interface, and an extra without it answers E_NOINTERFACE.

#include <cstring>

#include "luahost/extra/TaskExtraClasses.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"
#include "luahost/method/LuaHex.h"
#include "luahost/typed/TypedRows.h"
#include "task/fileop/ITaskFileOperator.h"
#include "tasktypes/p2sp/IP2spTaskExtra.h"

namespace tessary::luahost {
namespace {

using Extra = IP2spTaskExtra;
using Extra2 = IP2spTaskExtra2;

// Both the cid and the gcid buffers in this file have this size, and the kernel calls get no
// length with them, so it must match what those calls read and write.
constexpr size_t kCidSize = 20;
constexpr int kCidDigits = 2 * kCidSize;

// A CID text shorter than 40 digits is refused; a pair that is not two
// digits ends the decoding, the bytes after it stay zero.
int SetResourceQueryInfo(lua_State* L, void*, Extra* extra) {
  // Raises a Lua error for anything but a string or a number. It runs before the guarded body, and
  // `text` stays valid through it because the string remains on the Lua stack as argument 2.
  const char* text = luaL_checkstring(L, 2);
  const size_t length = std::strlen(text);
  // Only a short text is refused, by a result code and not a Lua error, and the size argument is
  // then not even read. A longer text passes: of 50 digits the first 40 are decoded and the rest
  // ignored.
  if (length < static_cast<size_t>(kCidDigits)) {
    PushResultCode(L, E_INVALIDARG);
    return 1;
  }
  const auto size = static_cast<ULONGLONG>(ReadArg(L, 3, Arg::I64).integer);
  return RunGuarded(L, names::kP2spTaskExtra, [&] {
    // The zero fill matters because decoding may stop early: a text that starts with "12zz" gives
    // a first byte of 0x12 and 19 zero bytes, and that cid is still handed to the extra.
    BYTE cid[kCidSize] = {};
    LuaHexToBytes(text, kCidDigits, cid, sizeof cid);
    PushResultCode(L, extra->SetResourceQueryInfo(cid, size));
    return 1;
  });
}

// Three values go back whether or not the call succeeds, so a script can unpack them without
// looking at the code first. GetResourceHubInfo below differs: it answers a failure with the code
// alone.
int GetResourceQueryInfo(lua_State* L, void*, Extra* extra) {
  return RunGuarded(L, names::kP2spTaskExtra, [&] {
    BYTE cid[kCidSize] = {};
    ULONGLONG size = 0;
    const HRESULT hr = extra->GetResourceQueryInfo(cid, &size);
    PushResultCode(L, hr);
    PushHashText(L, cid, sizeof cid, SUCCEEDED(hr));
    // Pushed as a Lua number, normally a double in Lua 5.1, so sizes are exact up to 2^53. An
    // lua_Integer could be as narrow as 32 bits on a 32-bit build.
    lua_pushnumber(L, SUCCEEDED(hr) ? static_cast<lua_Number>(size) : 0);
    return 3;
  });
}

int GetResourceHubInfo(lua_State* L, void*, Extra* extra) {
  return RunGuarded(L, names::kP2spTaskExtra, [&] {
    BYTE cid[kCidSize] = {};
    BYTE gcid[kCidSize] = {};
    ULONGLONG size = 0;
    const HRESULT hr = extra->GetResourceHubInfo(cid, gcid, &size);
    PushResultCode(L, hr);
    // The ids and the size are pushed only on success, so after a failure the script sees nil for
    // all three and not zeros that look like data.
    if (FAILED(hr)) return 1;
    PushHashText(L, cid, sizeof cid, true);
    PushHashText(L, gcid, sizeof gcid, true);
    lua_pushnumber(L, static_cast<lua_Number>(size));
    return 4;
  });
}

// Written out by hand because the getter fills two values, where ValueOut serves getters with one.
// The 2 is the number of outs and has to match the kinds listed before it. With When::Always both
// are pushed on failure too, and then read 0 unless the call wrote something.
constexpr MethodRow<Extra> kGetRetryStrategy{
    "GetOriginResourceRetryStrategy", family::kNoArgs, 0,
    [](Extra* o, const LuaArgs&, LuaOuts& out) {
      LONG times = 0;
      LONG interval = 0;
      const HRESULT hr = o->GetOriginResourceRetryStrategy(&times, &interval);
      // The cast from LONG extends the sign, so a negative value keeps its bits in the low 32,
      // which is the part Out::Int32 is for.
      out[0].integer = static_cast<uint64_t>(times);
      out[1].integer = static_cast<uint64_t>(interval);
      return hr;
    },
    {Out::Int32, Out::Int32}, 2, When::Always};

// An absent code page is -1, "the text's own".
int SetStatisticsReferenceUrl(lua_State* L, void*, Extra* extra) {
  const ArgValue url = ReadArg(L, 2, Arg::Text);
  // Both a missing argument and an explicit nil count as absent. A code page of 0 does not: it is
  // passed on as 0.
  const LONG codePage = lua_isnoneornil(L, 3) ? -1 : static_cast<LONG>(ReadArg(L, 3, Arg::LenientInt).integer);
  return RunGuarded(L, names::kP2spTaskExtra, [&] {
    // The holder owns the string until the body ends, which is after the call that borrows it
    // through Get().
    const platform::BstrHolder text = BstrOf(url);
    PushResultCode(L, extra->SetStatisticsReferenceUrl(text.Get(), codePage));
    return 1;
  });
}

// The code page starts at -1, the same value the setter uses for an absent one, so a call that
// fails without writing it reports "none given" and not page 0.
constexpr MethodRow<Extra> kGetReferenceUrl{
    "GetStatisticsReferenceUrl", family::kNoArgs, 0,
    [](Extra* o, const LuaArgs&, LuaOuts& out) {
      LONG codePage = -1;
      const HRESULT hr = o->GetStatisticsReferenceUrl(out[0].text.Out(), &codePage);
      out[1].integer = static_cast<uint64_t>(codePage);
      return hr;
    },
    {Out::Text, Out::Int32}, 2, When::Always};

// These two rows are written against IP2spTaskExtra2. They are named constants because Queried
// takes a row as a template argument; it turns each into a row of this class that asks for the
// second interface when called.
constexpr auto kGetUserAgent = ValueOut<&Extra2::GetUserAgent, Out::TextNonEmpty>("GetUserAgent");
constexpr auto kSetUserAgent = TextIn<&Extra2::SetUserAgent>("SetUserAgent");

// The rows show three ways to answer: ValueOut gives a code and a value, ResultOnly makes the code
// itself the answer, as in IsIssueHub, and the hooks push what their signature text says. That
// text is written by hand, so a hook that changes its return values needs its text changed too.
constexpr auto kRows = std::to_array<MethodRow<Extra>>({
    HookRow<Extra>("GetBasedObject", &BasedObject<Extra, names::kTaskExtra>, "-> TaskExtra"),
    In<&Extra::SetOriginResourceRetryStrategy, Arg::Int32, Arg::Int32>("SetOriginResourceRetryStrategy"),
    kGetRetryStrategy,
    ValueIn<&Extra::SetResourceUsageStrategy, Arg::UInt32>("SetResourceUsageStrategy"),
    ValueOut<&Extra::GetResourceUsageStrategy>("GetResourceUsageStrategy"),
    ValueIn<&Extra::SetResourceReportStrategy, Arg::UInt32>("SetResourceReportStrategy"),
    ValueOut<&Extra::GetResourceReportStrategy>("GetResourceReportStrategy"),
    HookRow<Extra>("SetStatisticsReferenceUrl", &SetStatisticsReferenceUrl, "text url, [int] code page -> hr"),
    kGetReferenceUrl,
    ValueIn<&Extra::SetOriginResourceThreadCount, Arg::UInt32>("SetOriginResourceThreadCount"),
    ValueOut<&Extra::GetOriginResourceThreadCount>("GetOriginResourceThreadCount"),
    TextIn<&Extra::SetCookie>("SetCookie"),
    ValueOut<&Extra::GetCookie, Out::Text>("GetCookie"),
    ValueIn<&Extra::ExcludeReferenceFromRequest, Arg::Bool>("ExcludeReferenceFromRequest"),
    ResultOnly<&Extra::IsReferenceExcludedFromRequest>("IsReferenceExcludedFromRequest"),
    ValueIn<&Extra::SetIssueHub, Arg::Bool>("SetIssueHub"),
    ResultOnly<&Extra::IsIssueHub>("IsIssueHub"),
    ValueIn<&Extra::SetDownloadSpeedLimit, Arg::UInt32>("SetDownloadSpeedLimit"),
    ValueOut<&Extra::GetDownloadSpeedLimit>("GetDownloadSpeedLimit"),
    HookRow<Extra>("GetFileOperator", &ObjectOut<ITaskFileOperator, &Extra::GetFileOperator, names::kTaskFileOperator>,
                   "-> hr, TaskFileOperator?"),
    HookRow<Extra>("GetResourceHubInfo", &GetResourceHubInfo, "-> hr; ok: hex cid, hex gcid, number size"),
    TextIn<&Extra::SetOriginRequestHeader>("SetOriginRequestHeader"),
    ValueOut<&Extra::GetOriginRequestHeader, Out::TextNonEmpty>("GetOriginRequestHeader"),
    HookRow<Extra>("SetResourceQueryInfo", &SetResourceQueryInfo, "hex cid, int64 size -> hr"),
    HookRow<Extra>("GetResourceQueryInfo", &GetResourceQueryInfo, "-> hr, hex cid, number size"),
    ResultOnly<&Extra::RequeryResourceInfo>("RequeryResourceInfo"),
    Queried<Extra, kGetUserAgent>(),
    Queried<Extra, kSetUserAgent>(),
});
// The receiver is asked for IP2spTaskExtra at each call, so the hooks above never have to query
// for it themselves.
constexpr ClassTable<Extra, kRows.size()> kTable{names::kP2spTaskExtra, QueriedAs<Extra>, kRows};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods P2spTaskExtraMethods() { return kMethods; }

}  // namespace tessary::luahost
