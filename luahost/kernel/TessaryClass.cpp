// The kernel class as data: one row per method, in the class's table order.
// Forwarding methods are rows of a family; the rest are hooks, each reading
// its arguments before any C++ object exists.

#include "luahost/kernel/TessaryClass.h"

#include <cstring>
#include <string>

#include "category/ICategoryMgr.h"
#include "foundation/storage/IStorageTransaction.h"
#include "kernel/proxy/IProxyInfoSetting.h"
#include "kernel/proxyverify/IProxyVerifier.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/callback/TessaryCallbacks.h"
#include "luahost/frame/CLuaTessary.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/kernel/UserInfoCipher.h"
#include "luahost/method/LuaHex.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/sink/SinkListeners.h"
#include "taskmgr/ITaskMgr.h"
#include "tasktypes/bt/IBtDownloadHelper.h"
#include "tasktypes/emule/IEmuleDownloadHelper.h"
#include "tasktypes/p2sp/IP2spDownloadHelper.h"
#include "tessary/IBatchFileAsyncOperator.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

using Row = MethodRow<ITessary>;
using platform::ComPtr;

// Passed to the guard and to StartWithHandler by the hooks below, so they all run under the same
// class name.
constexpr const char* kGuardName = names::kTessary;

// The Lua block of this class is a CLuaTessary holder, not a bare interface pointer, so the table
// needs its own way from block to kernel.
ITessary* KernelOf(void* block) { return static_cast<CLuaTessary*>(block)->Kernel(); }
// For hooks that need the holder itself, such as GetManager with its cached managers. The cast
// checks nothing, so the block must belong to this class.
CLuaTessary& HolderOfBlock(void* block) { return *static_cast<CLuaTessary*>(block); }

// Rows keep their argument and output kinds in arrays of fixed size and give the number in use
// beside them. That number has to match the slots the row's lambda reads or fills.
constexpr std::array<Arg, kMaxArgs> kNoArgs{};
constexpr std::array<Out, kMaxOuts> kNoOuts{};
constexpr std::array<Arg, kMaxArgs> kOneInt{Arg::Int32};
constexpr std::array<Arg, kMaxArgs> kOneText{Arg::Text};
constexpr std::array<Out, kMaxOuts> kIntOut{Out::Int32};
constexpr std::array<Out, kMaxOuts> kTextOut{Out::Text};
constexpr std::array<Out, kMaxOuts> kTwoPortsOut{Out::U16, Out::U16};
constexpr std::array<Out, kMaxOuts> kRateAndTotal{Out::Int32, Out::U64};
// In the order of SpeedLimitOuts: the fourth value goes out as a boolean, the others as 32-bit
// integers.
constexpr std::array<Out, kMaxOuts> kSpeedLimit{Out::Int32, Out::Int32, Out::Int32, Out::Bool, Out::Int32};

// The kernel method is a template argument, so the lambda needs no capture and the whole row can
// be built at compile time.
template <HRESULT (ITessary::*Call)(const WCHAR*, int*)>
constexpr Row TextInIntOut(const char* name) {
  return {name, kOneText, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts& o) {
            // With When::Always the output is pushed even on failure, so this zero is what a
            // script sees when the kernel wrote nothing.
            int value = 0;
            const HRESULT hr = (k->*Call)(WideOf(a[0]).c_str(), &value);
            // Through uint32_t first, so a negative value fills only the low half of the wider
            // slot: -1 becomes 0x00000000FFFFFFFF rather than 64 set bits.
            o[0].integer = static_cast<uint32_t>(value);
            return hr;
          },
          kIntOut, 1, When::Always};
}
// The row chooses when the ports go out. GetListenPort passes When::Always and yields 0 and 0 if
// the kernel failed without writing; GetDefaultListenPort passes When::OnSuccess, so its ports
// depend on the code.
template <HRESULT (ITessary::*Call)(USHORT*, USHORT*)>
constexpr Row PortsOut(const char* name, When when) {
  return {name, kNoArgs, 0,
          [](ITessary* k, const LuaArgs&, LuaOuts& o) {
            USHORT first = 0, second = 0;
            const HRESULT hr = (k->*Call)(&first, &second);
            o[0].integer = first;
            o[1].integer = second;
            return hr;
          },
          kTwoPortsOut, 2, when};
}
// For kernel calls that take one integer and fill two numbers of different width: the rate keeps
// 32 bits, the total all 64. A rate of 5 with a total of 6000000000 arrives uncut.
template <HRESULT (ITessary::*Call)(int, int*, ULONGLONG*)>
constexpr Row RateAndTotal(const char* name) {
  return {name, kOneInt, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts& o) {
            int rate = 0;
            ULONGLONG total = 0;
            const HRESULT hr = (k->*Call)(static_cast<int>(a[0].integer), &rate, &total);
            o[0].integer = static_cast<uint32_t>(rate);
            o[1].integer = total;
            return hr;
          },
          kRateAndTotal, 2, When::Always};
}

// The kernel sink `Sink` of the holder.
using Sinks = HolderSinkRows<CLuaTessary, ITessary, &ITessary::AttachEvent, &ITessary::DetachEvent>;

// Index 1 is the object and 2 the flags, so the handler starts at 3 and its cookie follows at 4.
// Hooks without arguments of their own start the handler at 2.
int InitializeAsync(lua_State* L, void*, ITessary* k) {
  const int flags = static_cast<int>(ReadArg(L, 2, Arg::Int32).integer);
  // The lambda borrows flags and k by reference, so it has to run before StartWithHandler returns.
  // Only the callback and the cookie may outlive this call.
  return StartWithHandler<CTessaryInitializeCallbackImpl>(
      L, kGuardName, 3, HandlerUse::Optional,
      [&](ITessaryInitializeCallback* callback, ULONG cookie) { return k->InitializeAsync(flags, callback, cookie); });
}
int RequestDefaultListenPortAsync(lua_State* L, void*, ITessary* k) {
  return StartWithHandler<CTessaryRequestDefaultListenPortCallbackImpl>(
      L, kGuardName, 2, HandlerUse::Optional,
      [&](ITessaryRequestDefaultListenPortCallback* callback, ULONG cookie) {
        return k->RequestDefaultListenPortAsync(callback, cookie);
      });
}
int RequestHistoricalMaxDownloadSpeedAsync(lua_State* L, void*, ITessary* k) {
  return StartWithHandler<CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl>(
      L, kGuardName, 2, HandlerUse::Optional,
      [&](ITessary3RequestHistoricalMaxDownloadSpeedCallback* callback, ULONG cookie) {
        return k->RequestHistoricalMaxDownloadSpeedAsync(callback, cookie);
      });
}
// The handler is not optional here, unlike in the other asynchronous hooks, and the row's
// signature shows it without brackets. The path at 2 moves the handler to 3.
int GetFilePlayInfo(lua_State* L, void*, ITessary* k) {
  const ArgValue path = ReadArg(L, 2, Arg::Text);
  return StartWithHandler<CTessaryOnGetFilePlayURLCallbackImpl>(
      L, kGuardName, 3, HandlerUse::Always, [&](ITessaryOnGetFilePlayURL* callback, ULONG cookie) {
        // The wide path is a temporary that ends with this kernel call, so its pointer is good
        // only while the call runs.
        return k->GetFilePlayInfo(WideOf(path).c_str(), callback, cookie);
      });
}

// The manager holders are made once; later calls push them again at once.
template <class Manager, class Holder, HRESULT (ITessary::*Call)(Manager**), Holder* (CLuaTessary::*Cached)() const,
          Holder* (CLuaTessary::*Adopt)(Manager*), const char* Class>
int GetManager(lua_State* L, void* block, ITessary* k) {
  return RunGuarded(L, kGuardName, [&] {
    CLuaTessary& holder = HolderOfBlock(block);
    // Stays S_OK when the holder is already there, so later calls report success without asking
    // the kernel.
    HRESULT hr = S_OK;
    // As long as no holder is cached the kernel is asked again, so a first call that brought no
    // manager can be repeated later.
    if ((holder.*Cached)() == nullptr) {
      // This reference is dropped at the end of the block, so the cached holder cannot live on it
      // and needs one of its own.
      ComPtr<Manager> manager;
      hr = (k->*Call)(manager.Out());
      (holder.*Adopt)(manager.Get());
    }
    PushResultCode(L, hr);
    // Asked again because the block above may have filled the cache. If it is still empty, the
    // script gets the result code alone.
    if ((holder.*Cached)() == nullptr) return 1;
    QZLRT_PushQZObject(L, Class, (holder.*Cached)());
    return 2;
  });
}
// The template arguments of each instantiation must all name the same manager. The class name is
// only a string, so the compiler would accept a wrong one and scripts would get an object with
// another class's methods.
constexpr auto GetTaskMgr = &GetManager<ITaskMgr, CLuaTaskMgr, &ITessary::GetTaskMgr, &CLuaTessary::TaskMgr,
                                        &CLuaTessary::AdoptTaskMgr, names::kTaskMgr>;
constexpr auto GetCategoryMgr =
    &GetManager<ICategoryMgr, CLuaCategoryMgr, &ITessary::GetCategoryMgr, &CLuaTessary::CategoryMgr,
                &CLuaTessary::AdoptCategoryMgr, names::kCategoryMgr>;

int SetHubProxy(lua_State* L, void*, ITessary* k) {
  // The final true goes with the brackets in the row's signature: the proxy may be left out.
  // CreateProxyVerifier omits it, because there the proxy is required.
  auto* proxy = static_cast<IProxyInfo*>(ReadObjectArg(L, 2, names::kProxyInfo, ObjectCheck::Exact, true));
  return RunGuarded(L, kGuardName, [&] {
    PushResultCode(L, k->SetHubProxy(proxy));
    return 1;
  });
}
// Up to four results: the code, then the proxies that were found. A missing proxy leaves no nil in
// its place, so if just the second and third are set the script receives the code and two objects,
// and 3 is returned.
int ReadIeProxy(lua_State* L, void*, ITessary* k) {
  return RunGuarded(L, kGuardName, [&] {
    ComPtr<IProxyInfoSetting> proxies[3];
    // The order of these three pointers is the order of the results: http, https, ftp.
    PushResultCode(L, k->ReadIeProxy(proxies[0].Out(), proxies[1].Out(), proxies[2].Out()));
    int pushed = 1;
    for (const auto& proxy : proxies) {
      if (!proxy) continue;
      // The proxies come back as settable objects but are pushed under the plain proxy class, the
      // one SetHubProxy and CreateProxyVerifier demand exactly, so a script can hand one straight
      // back.
      PushLuaObject(L, names::kProxyInfo, proxy.Get());
      ++pushed;
    }
    return pushed;
  });
}
int CreateProxyVerifier(lua_State* L, void*, ITessary* k) {
  auto* proxy = static_cast<IProxyInfo*>(ReadObjectArg(L, 2, names::kProxyInfo, ObjectCheck::Exact));
  return RunGuarded(L, kGuardName, [&] {
    ComPtr<IProxyVerifier> verifier;
    PushResultCode(L, k->CreateProxyVerifier(proxy, verifier.Out()));
    // The second result depends on the pointer alone, so a script must be ready for the code
    // without a verifier.
    if (!verifier) return 1;
    PushLuaObject(L, names::kProxyVerifier, verifier.Get());
    return 2;
  });
}

// Deciphered texts are checked before the kernel hears of them; the plain
// password is wiped from memory once the call is over.
int SetUserInfo(lua_State* L, void*, ITessary* k) {
  size_t nameLength = 0, idLength = 0, altLength = 0;
  // Read with its length, so a zero byte inside a ciphered text does not cut it short. These
  // checks raise Lua errors for wrong types and therefore stand before the guard, where no string
  // object exists yet.
  const char* name = luaL_checklstring(L, 2, &nameLength);
  const char* id = luaL_checklstring(L, 3, &idLength);
  const ArgValue password = ReadArg(L, 4, Arg::Text);
  // Only an absent argument or nil is skipped. Any other value must be a string or a number, or a
  // Lua error follows.
  const char* alt = lua_type(L, 5) > 0 ? luaL_checklstring(L, 5, &altLength) : "";
  return RunGuarded(L, kGuardName, [&] {
    std::string plain[3];
    // All three are deciphered before any is judged, and the order here decides which failure is
    // reported: name, id, alternative name.
    const DecipherResult results[3] = {DecipherUserInfo({name, nameLength}, plain[0]),
                                       DecipherUserInfo({id, idLength}, plain[1]),
                                       DecipherUserInfo({alt, altLength}, plain[2])};
    for (const DecipherResult result : results) {
      if (result != DecipherResult::Ok) {
        // The first failure ends the call. For example Ok, NoKey, Ok gives E_FAIL for the id,
        // while any failure other than NoKey gives E_INVALIDARG.
        PushResultCode(L, result == DecipherResult::NoKey ? E_FAIL : E_INVALIDARG);
        return 1;
      }
    }
    // The deciphered texts are taken as UTF-8 and turned into UTF-16 BSTRs for the kernel; the
    // holders free them when the guarded block ends.
    platform::BstrHolder userName(std::u16string_view(utf8::Utf8ToUtf16(plain[0])));
    platform::BstrHolder userId(std::u16string_view(utf8::Utf8ToUtf16(plain[1])));
    platform::BstrHolder altName(std::u16string_view(utf8::Utf8ToUtf16(plain[2])));
    std::u16string widePassword = WideOf(password);
    platform::BstrHolder secret{std::u16string_view(widePassword)};
    // The kernel's order differs from the script's: scripts pass name, id, password, alternative
    // name, while the kernel takes name, alternative name, id, password. All four are BSTRs, so
    // the compiler would not notice a swap.
    const HRESULT hr = k->SetUserInfo(userName.Get(), altName.Get(), userId.Get(), secret.Get());
    std::memset(widePassword.data(), 0, widePassword.size() * sizeof(char16_t));
    std::memset(secret.Get(), 0, secret.Length() * sizeof(OLECHAR));
    PushResultCode(L, hr);
    return 1;
  });
}
// The two texts are written straight into the output slots, and with When::Always both places are
// pushed even if the kernel fails.
constexpr Row kGetUserInfo{"GetUserInfo", kNoArgs, 0,
                           [](ITessary* k, const LuaArgs&, LuaOuts& o) {
                             return k->GetUserInfo(o[0].text.Out(), o[1].text.Out());
                           },
                           {Out::Text, Out::Text}, 2, When::Always};

// The peer id has 16 bytes and no terminator.
int GetPeerId(lua_State* L, void*, ITessary* k) {
  // A plain array has no destructor, so this hook does without the guard.
  char id[16] = {};
  const HRESULT hr = k->GetPeerId(id);
  PushResultCode(L, hr);
  if (FAILED(hr)) {
    // An empty text keeps the number of results at two on failure, so the script has to look at
    // the code to tell why it is empty.
    lua_pushstring(L, "");
  } else {
    // The bound matters because a full id has no zero byte to stop at. Sixteen used bytes go out
    // whole; twelve followed by a zero go out as twelve.
    lua_pushlstring(L, id, strnlen(id, sizeof id));
  }
  return 2;
}

constexpr Row kParseCorvanePrivateUrl{"ParseCorvanePrivateUrl", kOneText, 1,
                                      [](ITessary* k, const LuaArgs& a, LuaOuts& o) {
                                        // Starts at -1, so a URL that yields no number gives -1
                                        // and not a 0 that might pass for a real value.
                                        int extra = -1;
                                        const HRESULT hr =
                                            k->ParseCorvanePrivateUrl(WideOf(a[0]).c_str(), o[0].text.Out(), &extra);
                                        o[1].integer = static_cast<uint32_t>(extra);
                                        return hr;
                                      },
                                      {Out::Text, Out::Int32}, 2, When::Always};
// The reverse of the row above, but with one text in and one text out: the number that parsing
// returns is not taken here.
constexpr Row kMakeCorvanePrivateUrl{"MakeCorvanePrivateUrl", kOneText, 1,
                                     [](ITessary* k, const LuaArgs& a, LuaOuts& o) {
                                       return k->MakeCorvanePrivateUrl(WideOf(a[0]).c_str(), o[0].text.Out());
                                     },
                                     kTextOut, 1, When::Always};

constexpr Row kSetListenPort{"SetListenPort", {Arg::U16, Arg::U16}, 2,
                             [](ITessary* k, const LuaArgs& a, LuaOuts&) {
                               return k->SetListenPort(static_cast<USHORT>(a[0].integer),
                                                       static_cast<USHORT>(a[1].integer));
                             },
                             kNoOuts, 0, When::Always};

// A hash text into a zeroed 20-byte value: a text of odd length or of more
// than 40 digits leaves it zero; decoding stops at the first bad digit.
void HashInto(const ArgValue& text, BYTE (&hash)[20]) {
  std::memset(hash, 0, sizeof hash);
  LuaHexToBytes(text.text, static_cast<int>(text.length), hash, sizeof hash);
}
constexpr Row kSaveFileInfoToCidStore{"SaveFileInfoToCidStore",
                                      {Arg::Text, Arg::I64, Arg::Text, Arg::Text, Arg::Int32}, 5,
                                      [](ITessary* k, const LuaArgs& a, LuaOuts&) {
                                        BYTE cid[20], gcid[20];
                                        HashInto(a[2], cid);
                                        HashInto(a[3], gcid);
                                        return k->SaveFileInfoToCidStore(WideOf(a[0]).c_str(),
                                                                         static_cast<ULONGLONG>(a[1].integer), cid,
                                                                         gcid, static_cast<int>(a[4].integer), 0);
                                      },
                                      kNoOuts, 0, When::Always};

constexpr Row kGetVqProcessId{"GetVqProcessId", kNoArgs, 0,
                              [](ITessary* k, const LuaArgs&, LuaOuts& o) {
                                // A call that leaves this alone sends 0xFFFFFFFF, and since the
                                // output kind is unsigned that reads as 4294967295, not -1.
                                // Scripts must compare with that value.
                                int id = -1;
                                const HRESULT hr = k->GetVqProcessId(&id);
                                o[0].integer = static_cast<uint32_t>(id);
                                return hr;
                              },
                              {Out::UInt32}, 1, When::Always};

// Arguments 3 and 4 are read leniently; 6, the duration, is optional (-1).
int SetApplicationSpeedLimit(lua_State* L, void*, ITessary* k) {
  // Only numbers are handled from here on, so a Lua error raised by a bad argument skips no
  // destructor and no guard is needed.
  const auto list = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const auto first = static_cast<ULONG>(ReadArg(L, 3, Arg::LenientInt).integer);
  const auto second = static_cast<ULONG>(ReadArg(L, 4, Arg::LenientInt).integer);
  // Lua's own truth rule applies: absent, nil and false give FALSE, while everything else,
  // including the number 0, gives TRUE.
  const BOOL permanent = lua_toboolean(L, 5) ? TRUE : FALSE;
  // Nil counts as absent here. A value that is present is read strictly, unlike arguments 3 and 4.
  const ULONG duration = lua_type(L, 6) > 0 ? static_cast<ULONG>(ReadArg(L, 6, Arg::UInt32).integer) : 0xFFFFFFFFu;
  ULONG handle = 0;
  const HRESULT hr = k->SetApplicationSpeedLimit(list, first, second, permanent, duration, &handle);
  PushResultCode(L, hr);
  // The handle means something only after success, so on failure the script gets the code and no
  // second value.
  if (FAILED(hr)) return 1;
  PushInt32(L, handle);
  return 2;
}
// The parameter binds only to an array of exactly five, so a caller with another number of values
// does not compile.
void SpeedLimitOuts(LuaOuts& o, const ULONG (&values)[5]) {
  for (int i = 0; i < 5; ++i) o[i].integer = values[i];
}
// The five pointers, the five slots and the kinds in kSpeedLimit share one order, so a change to
// one must be made to all.
constexpr Row kGetCurrentApplicationSpeedLimit{"GetCurrentApplicationSpeedLimit", kNoArgs, 0,
                                               [](ITessary* k, const LuaArgs&, LuaOuts& o) {
                                                 // These starting values reach the script if the
                                                 // kernel fails without writing: -1 for the first and
                                                 // last, and 0, 0 and false between them.
                                                 ULONG v[5] = {0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu};
                                                 const HRESULT hr =
                                                     k->GetCurrentApplicationSpeedLimit(&v[0], &v[1], &v[2], &v[3], &v[4]);
                                                 SpeedLimitOuts(o, v);
                                                 return hr;
                                               },
                                               kSpeedLimit, 5, When::Always};
// Gives the same five outputs as the row above with the same starting values, but for the one
// number the script passes in.
constexpr Row kQueryApplicationSpeedLimit{"QueryApplicationSpeedLimit", {Arg::UInt32}, 1,
                                          [](ITessary* k, const LuaArgs& a, LuaOuts& o) {
                                            ULONG v[5] = {0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu};
                                            const HRESULT hr = k->QueryApplicationSpeedLimit(
                                                static_cast<ULONG>(a[0].integer), &v[0], &v[1], &v[2], &v[3], &v[4]);
                                            SpeedLimitOuts(o, v);
                                            return hr;
                                          },
                                          kSpeedLimit, 5, When::Always};
// Has only three values, without the boolean and the last number, so it copies them itself instead
// of using SpeedLimitOuts.
constexpr Row kGetCriticalApplicationSpeedLimit{"GetCriticalApplicationSpeedLimit", kNoArgs, 0,
                                                [](ITessary* k, const LuaArgs&, LuaOuts& o) {
                                                  ULONG v[3] = {0xFFFFFFFFu, 0, 0};
                                                  const HRESULT hr =
                                                      k->GetCriticalApplicationSpeedLimit(&v[0], &v[1], &v[2]);
                                                  for (int i = 0; i < 3; ++i) o[i].integer = v[i];
                                                  return hr;
                                                },
                                                {Out::Int32, Out::Int32, Out::Int32}, 3, When::Always};

// A text for a string feature, a boolean for a boolean one, else nil.
int GetUrlFeature(lua_State* L, void*, ITessary* k) {
  const ArgValue url = ReadArg(L, 2, Arg::Text);
  const int reserved = static_cast<int>(ReadArg(L, 3, Arg::Int32).integer);
  return RunGuarded(L, kGuardName, [&] {
    VARIANT feature;
    // Sets the type to VT_EMPTY, so a kernel that fails without filling the variant leads to nil
    // below and leaves nothing for VariantClear to free.
    VariantInit(&feature);
    PushResultCode(L, k->GetUrlFeature(WideOf(url).c_str(), reserved, &feature));
    // The type in the variant decides, not the result code. A feature of any other type, such as
    // an integer, reaches the script as nil.
    if (feature.vt == VT_BSTR) {
      const std::string text = utf8::Utf16ToUtf8(platform::BstrView(feature.bstrVal));
      lua_pushlstring(L, text.data(), text.size());
    } else if (feature.vt == VT_BOOL) {
      // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and not against 1.
      lua_pushboolean(L, feature.boolVal != VARIANT_FALSE);
    } else {
      lua_pushnil(L);
    }
    // Frees the BSTR the kernel handed over. It comes after the pushes because the text is read
    // from that BSTR, and Lua by then holds its own copy.
    VariantClear(&feature);
    return 2;
  });
}

// The boolean travels in an integer slot and is turned back into the kernel's BOOL in the lambda.
constexpr Row kSetGlobalExtInfo{"SetGlobalExtInfo", {Arg::Text, Arg::Bool}, 2,
                                [](ITessary* k, const LuaArgs& a, LuaOuts&) {
                                  return k->SetGlobalExtInfo(WideOf(a[0]).c_str(), a[1].integer != 0 ? TRUE : FALSE);
                                },
                                kNoOuts, 0, When::Always};

// The kind is passed on unchecked, so it is for the kernel to refuse an unknown one; the script
// then gets the code and, without an operator, nothing more.
int CreateBatchFileAsyncOperator(lua_State* L, void*, ITessary* k) {
  const int kind = static_cast<int>(ReadArg(L, 2, Arg::Int32).integer);
  return RunGuarded(L, kGuardName, [&] {
    ComPtr<IBatchFileAsyncOperator> op;
    PushResultCode(L, k->CreateBatchFileAsyncOperator(kind, op.Out()));
    if (!op) return 1;
    PushLuaObject(L, names::kBatchFileAsyncOperator, op.Get());
    return 2;
  });
}

// A boolean alone, true for S_OK.
int IsAccelerateForInvalidOriginDisabled(lua_State* L, void*, ITessary* k) {
  // S_FALSE and every error code alike become false, and the code itself is not passed on, so a
  // script cannot tell "not disabled" from a failed call.
  lua_pushboolean(L, k->IsAccelerateForInvalidOriginDisabled() == S_OK);
  return 1;
}
int GetZuzezoduDavErrorCode(lua_State*, void*, ITessary*) { return 0; }

// One row per script method; the array takes its size from the list. The Attach and Detach rows of
// an event must name the same CLuaTessary member, otherwise a script would detach a different sink
// from the one it attached. Rows whose kernel method has the plain shape use a family directly,
// and the named rows and hooks defined above cover the rest.
constexpr auto kTessaryRows = std::to_array<Row>({
    TextIn<&ITessary::InitializeInitially>("InitializeInitially"),
    HookRow<ITessary>("InitializeAsync", &InitializeAsync, "int32 flags, [handler, uint32 cookie] -> hr"),
    ValueOut<&ITessary::GetInitializationInfo>("GetInitializationInfo"),
    ResultOnly<&ITessary::Uninitialize>("Uninitialize"),
    ValueOut<&ITessary::GetStoragePath, Out::Text, When::OnSuccess>("GetStoragePath"),
    ResultOnly<&ITessary::IsBusy>("IsBusy"),
    ResultOnly<&ITessary::StartDownloadProcess>("StartDownloadProcess"),
    Sinks::Attach<&CLuaTessary::event>("AttachEvent"),
    Sinks::Detach<&CLuaTessary::event>("DetachEvent"),
    Sinks::Attach<&CLuaTessary::globalDownloadSpeedEvent>("AttachGlobalDownloadSpeedEvent"),
    Sinks::Detach<&CLuaTessary::globalDownloadSpeedEvent>("DetachGlobalDownloadSpeedEvent"),
    Sinks::Attach<&CLuaTessary::globalUploadSpeedEvent>("AttachGlobalUploadSpeedEvent"),
    Sinks::Detach<&CLuaTessary::globalUploadSpeedEvent>("DetachGlobalUploadSpeedEvent"),
    HookRow<ITessary>("GetP2spDownloadHelper",
                      &ObjectOut<IP2spDownloadHelper, &ITessary::GetP2spDownloadHelper, names::kP2spDownloadHelper>,
                      "-> hr, P2spDownloadHelper?"),
    HookRow<ITessary>("GetBtDownloadHelper",
                      &ObjectOut<IBtDownloadHelper, &ITessary::GetBtDownloadHelper, names::kBtDownloadHelper>,
                      "-> hr, BtDownloadHelper?"),
    HookRow<ITessary>("GetEmuleDownloadHelper",
                      &ObjectOut<IEmuleDownloadHelper, &ITessary::GetEmuleDownloadHelper, names::kEmuleDownloadHelper>,
                      "-> hr, EmuleDownloadHelper?"),
    HookRow<ITessary>("GetTaskMgr", GetTaskMgr, "-> hr, TaskMgr?"),
    HookRow<ITessary>("GetCategoryMgr", GetCategoryMgr, "-> hr, CategoryMgr?"),
    TextIn<&ITessary::SetProductVersion>("SetProductVersion"),
    ValueOut<&ITessary::GetProductVersion, Out::Text>("GetProductVersion"),
    ValueIn<&ITessary::SetProductFlag>("SetProductFlag"),
    ValueOut<&ITessary::GetProductFlag>("GetProductFlag"),
    TextIn<&ITessary::SetPartnerId>("SetPartnerId"),
    ValueOut<&ITessary::GetPartnerId, Out::Text>("GetPartnerId"),
    kSetListenPort,
    PortsOut<&ITessary::GetListenPort>("GetListenPort", When::Always),
    HookRow<ITessary>("CreateProxyInfoSetting",
                      &ObjectOut<IProxyInfoSetting, &ITessary::CreateProxyInfoSetting, names::kProxyInfoSetting>,
                      "-> hr, ProxyInfoSetting?"),
    HookRow<ITessary>("SetHubProxy", &SetHubProxy, "[ProxyInfo] -> hr"),
    HookRow<ITessary>("GetHubProxy", &ObjectOut<IProxyInfo, &ITessary::GetHubProxy, names::kProxyInfo>,
                      "-> hr, ProxyInfo?"),
    HookRow<ITessary>("ReadIeProxy", &ReadIeProxy,
                      "-> hr, ProxyInfo? (http), ProxyInfo? (https), ProxyInfo? (ftp), each only when set"),
    HookRow<ITessary>("CreateProxyVerifier", &CreateProxyVerifier, "ProxyInfo -> hr, ProxyVerifier?"),
    ValueIn<&ITessary::SetFileSystemBufferSize>("SetFileSystemBufferSize"),
    ValueOut<&ITessary::GetFileSystemBufferSize>("GetFileSystemBufferSize"),
    ValueIn<&ITessary::SetFileSystemFlushBufferSize>("SetFileSystemFlushBufferSize"),
    ValueOut<&ITessary::GetFileSystemFlushBufferSize>("GetFileSystemFlushBufferSize"),
    ValueIn<&ITessary::SetHalfOpenConnectionLimit>("SetHalfOpenConnectionLimit"),
    ValueOut<&ITessary::GetHalfOpenConnectionLimit>("GetHalfOpenConnectionLimit"),
    ValueIn<&ITessary::SetConnectionLimit>("SetConnectionLimit"),
    ValueOut<&ITessary::GetConnectionLimit>("GetConnectionLimit"),
    HookRow<ITessary>("SetUserInfo", &SetUserInfo,
                      "ciphered name, ciphered id, text password, [ciphered alternative name] -> hr"),
    kGetUserInfo,
    ValueIn<&ITessary::OnLogin>("OnLogin"),
    HookRow<ITessary>("GetPeerId", &GetPeerId, "-> hr, text peer id (\"\" on failure)"),
    TextInIntOut<&ITessary::GetTaskTypeFromUrl>("GetTaskTypeFromUrl"),
    TextInIntOut<&ITessary::GetTaskTypeFromImportingFile>("GetTaskTypeFromImportingFile"),
    TextIn<&ITessary::IsCorvanePrivateUrl>("IsCorvanePrivateUrl"),
    kParseCorvanePrivateUrl,
    kMakeCorvanePrivateUrl,
    HookRow<ITessary>("CreateStorageTransaction",
                      &ObjectOut<IStorageTransaction, &ITessary::CreateStorageTransaction, names::kStorageTransaction>,
                      "-> hr, StorageTransaction?"),
    HookRow<ITessary>("RequestDefaultListenPortAsync", &RequestDefaultListenPortAsync,
                      "[handler, uint32 cookie] -> hr"),
    PortsOut<&ITessary::GetDefaultListenPort>("GetDefaultListenPort", When::OnSuccess),
    ValueIn<&ITessary::EnableCommonP2sChannel, Arg::Bool>("EnableCommonP2sChannel"),
    ResultOnly<&ITessary::IsCommonP2sChannelEnabled>("IsCommonP2sChannelEnabled"),
    ValueIn<&ITessary::EnableCommonP2pChannel, Arg::Bool>("EnableCommonP2pChannel"),
    ResultOnly<&ITessary::IsCommonP2pChannelEnabled>("IsCommonP2pChannelEnabled"),
    ResultOnly<&ITessary::StartBatchOperationJournal>("StartBatchOperationJournal"),
    ResultOnly<&ITessary::IsBatchOperationJournalStarted>("IsBatchOperationJournalStarted"),
    ResultOnly<&ITessary::EndBatchOperationJournal>("EndBatchOperationJournal"),
    Sinks::Attach<&CLuaTessary::downloadBandwidthEvent>("AttachDownloadBandwidthEvent"),
    Sinks::Detach<&CLuaTessary::downloadBandwidthEvent>("DetachDownloadBandwidthEvent"),
    Sinks::Attach<&CLuaTessary::uploadBandwidthEvent>("AttachUploadBandwidthEvent"),
    Sinks::Detach<&CLuaTessary::uploadBandwidthEvent>("DetachUploadBandwidthEvent"),
    Sinks::Attach<&CLuaTessary::flowRateEvent>("AttachFlowRateEvent"),
    Sinks::Detach<&CLuaTessary::flowRateEvent>("DetachFlowRateEvent"),
    kSaveFileInfoToCidStore,
    Sinks::Attach<&CLuaTessary::crashEvent>("AttachCrashEvent"),
    Sinks::Detach<&CLuaTessary::crashEvent>("DetachCrashEvent"),
    TextIn<&ITessary::SetJumpKey>("SetJumpKey"),
    ValueOut<&ITessary::GetJumpKey, Out::Text, When::OnSuccess>("GetJumpKey"),
    kGetVqProcessId,
    RateAndTotal<&ITessary::GetBandwidth>("GetBandwidth"),
    Sinks::Attach<&CLuaTessary::bandwidthEvent>("AttachBandwidthEvent"),
    Sinks::Detach<&CLuaTessary::bandwidthEvent>("DetachBandwidthEvent"),
    RateAndTotal<&ITessary::GetTaskTotalDownloadFlowRateInfo>("GetTaskTotalDownloadFlowRateInfo"),
    RateAndTotal<&ITessary::GetTaskTotalUploadFlowRateInfo>("GetTaskTotalUploadFlowRateInfo"),
    HookRow<ITessary>("SetApplicationSpeedLimit", &SetApplicationSpeedLimit,
                      "uint32 list, int first, int second, bool permanent, [uint32 duration] -> hr; ok: int32 handle"),
    kGetCurrentApplicationSpeedLimit,
    kGetCriticalApplicationSpeedLimit,
    kQueryApplicationSpeedLimit,
    ValueIn<&ITessary::CancelApplicationSpeedLimit, Arg::UInt32>("CancelApplicationSpeedLimit"),
    HookRow<ITessary>("GetUrlFeature", &GetUrlFeature, "text url, int32 reserved -> hr, text or bool or nil"),
    ValueIn<&ITessary::DisableAccelerateForInvalidOrigin, Arg::Bool>("DisableAccelerateForInvalidOrigin"),
    HookRow<ITessary>("IsAccelerateForInvalidOriginDisabled", &IsAccelerateForInvalidOriginDisabled, "-> bool"),
    HookRow<ITessary>("RequestHistoricalMaxDownloadSpeedAsync", &RequestHistoricalMaxDownloadSpeedAsync,
                      "[handler, uint32 cookie] -> hr"),
    ValueOut<&ITessary::GetHistoricalMaxDownloadSpeed, Out::Int32, When::OnSuccess>("GetHistoricalMaxDownloadSpeed"),
    Sinks::Attach<&CLuaTessary::zuzezoduDavErrorEvent>("AttachZuzezoduDavErrorEvent"),
    Sinks::Detach<&CLuaTessary::zuzezoduDavErrorEvent>("DetachZuzezoduDavErrorEvent"),
    HookRow<ITessary>("GetZuzezoduDavErrorCode", &GetZuzezoduDavErrorCode, "-> nothing (not served)"),
    ValueIn<&ITessary::SetDownloadChannel>("SetDownloadChannel"),
    ValueIn<&ITessary::EnableSavingCdnStrategy, Arg::Bool>("EnableSavingCdnStrategy"),
    kSetGlobalExtInfo,
    HookRow<ITessary>("CreateBatchFileAsyncOperator", &CreateBatchFileAsyncOperator,
                      "int32 kind -> hr, BatchFileAsyncOperator?"),
    ValueIn<&ITessary::SetCacheSize, Arg::LenientInt>("SetCacheSize"),
    HookRow<ITessary>("GetFilePlayInfo", &GetFilePlayInfo, "text path, handler, uint32 cookie -> hr"),
});
// Stops the build if a row is lost or added by accident; a deliberate change to the table has to
// change this number as well.
static_assert(kTessaryRows.size() == 94, "the kernel class has 94 methods");

// KernelOf stands where the helper classes pass HeldAs, because here the block is the holder and
// the kernel must be fetched from it.
constexpr ClassTable<ITessary, kTessaryRows.size()> kTessaryTable{names::kTessary, KernelOf, kTessaryRows};

// Built at compile time from the table, so it is ready before any start-up code runs and does not
// depend on the order in which source files are initialised.
constexpr auto kTessaryMethods = MethodsOf<kTessaryTable>();

}  // namespace

// The only way into this table from outside, since everything else here is in the unnamed
// namespace.
LuaClassMethods TessaryClassMethods() { return kTessaryMethods; }

}  // namespace tessary::luahost
