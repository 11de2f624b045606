// The kernel class as data: one row per forwarding method, grouped by the
// family the row belongs to. Methods that need events, callbacks or object
// holders join as those pieces land.

#include "luahost/kernel/TessaryClass.h"

#include <string>

#include "luahost/frame/CLuaTessary.h"
#include "luahost/method/LuaMethodTable.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

using Row = MethodRow<ITessary>;

ITessary* KernelOf(void* block) { return static_cast<CLuaTessary*>(block)->Kernel(); }

// A text argument as the kernel takes it: a BSTR (empty, not null, for "")
// or a NUL-terminated wide string.
platform::BstrHolder BstrOf(const ArgValue& value) {
  return platform::BstrHolder(std::u16string_view(utf8::Utf8ToUtf16({value.text, value.length})));
}
std::u16string WideOf(const ArgValue& value) { return utf8::Utf8ToUtf16({value.text, value.length}); }

constexpr std::array<Arg, kMaxArgs> kNoArgs{};
constexpr std::array<Out, kMaxOuts> kNoOuts{};
constexpr std::array<Arg, kMaxArgs> kOneInt{Arg::Int32};
constexpr std::array<Arg, kMaxArgs> kLenientInt{Arg::LenientInt};
constexpr std::array<Arg, kMaxArgs> kOneBool{Arg::Bool};
constexpr std::array<Arg, kMaxArgs> kOneText{Arg::Text};
constexpr std::array<Arg, kMaxArgs> kTwoPorts{Arg::U16, Arg::U16};
constexpr std::array<Out, kMaxOuts> kIntOut{Out::Int32};
constexpr std::array<Out, kMaxOuts> kTextOut{Out::Text};
constexpr std::array<Out, kMaxOuts> kTwoPortsOut{Out::U16, Out::U16};

// Families: Call is the member to forward to.
template <HRESULT (ITessary::*Call)()>
constexpr Row ResultOnly(const char* name) {
  return {name, kNoArgs, 0, [](ITessary* k, const LuaArgs&, LuaOuts&) { return (k->*Call)(); }, kNoOuts, 0,
          When::Always};
}
template <HRESULT (ITessary::*Call)(int)>
constexpr Row IntIn(const char* name, const std::array<Arg, kMaxArgs>& args = kOneInt) {
  return {name, args, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts&) { return (k->*Call)(static_cast<int>(a[0].integer)); },
          kNoOuts, 0, When::Always};
}
template <HRESULT (ITessary::*Call)(ULONG)>
constexpr Row UIntIn(const char* name) {
  return {name, {Arg::UInt32}, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts&) { return (k->*Call)(static_cast<ULONG>(a[0].integer)); },
          kNoOuts, 0, When::Always};
}
template <HRESULT (ITessary::*Call)(BOOL)>
constexpr Row BoolIn(const char* name) {
  return {name, kOneBool, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts&) { return (k->*Call)(a[0].integer != 0 ? TRUE : FALSE); },
          kNoOuts, 0, When::Always};
}
template <HRESULT (ITessary::*Call)(BSTR)>
constexpr Row BstrIn(const char* name) {
  return {name, kOneText, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts&) { return (k->*Call)(BstrOf(a[0]).Get()); }, kNoOuts, 0,
          When::Always};
}
template <HRESULT (ITessary::*Call)(const WCHAR*)>
constexpr Row WideIn(const char* name) {
  return {name, kOneText, 1,
          [](ITessary* k, const LuaArgs& a, LuaOuts&) { return (k->*Call)(WideOf(a[0]).c_str()); }, kNoOuts, 0,
          When::Always};
}
template <HRESULT (ITessary::*Call)(int*)>
constexpr Row IntOut(const char* name, When when = When::Always) {
  return {name, kNoArgs, 0,
          [](ITessary* k, const LuaArgs&, LuaOuts& o) {
            int value = 0;
            const HRESULT hr = (k->*Call)(&value);
            o[0].integer = static_cast<uint32_t>(value);
            return hr;
          },
          kIntOut, 1, when};
}
template <HRESULT (ITessary::*Call)(BSTR*)>
constexpr Row TextOut(const char* name, When when) {
  return {name, kNoArgs, 0, [](ITessary* k, const LuaArgs&, LuaOuts& o) { return (k->*Call)(o[0].text.Out()); },
          kTextOut, 1, when};
}

constexpr Row kSetListenPort{"SetListenPort", kTwoPorts, 2,
                             [](ITessary* k, const LuaArgs& a, LuaOuts&) {
                               return k->SetListenPort(static_cast<USHORT>(a[0].integer),
                                                       static_cast<USHORT>(a[1].integer));
                             },
                             kNoOuts, 0, When::Always};
template <HRESULT (ITessary::*Call)(USHORT*, USHORT*)>
constexpr Row PortsOut(const char* name) {
  return {name, kNoArgs, 0,
          [](ITessary* k, const LuaArgs&, LuaOuts& o) {
            USHORT first = 0, second = 0;
            const HRESULT hr = (k->*Call)(&first, &second);
            o[0].integer = first;
            o[1].integer = second;
            return hr;
          },
          kTwoPortsOut, 2, When::Always};
}

// Without a handler: the flags alone, no callback and cookie 0.
constexpr Row kInitializeAsync{"InitializeAsync", {Arg::Int32, Arg::Nil}, 2,
                               [](ITessary* k, const LuaArgs& a, LuaOuts&) {
                                 return k->InitializeAsync(static_cast<int>(a[0].integer), nullptr, 0);
                               },
                               kNoOuts, 0, When::Always};

constexpr auto kTessaryRows = std::to_array<Row>({
        WideIn<&ITessary::InitializeInitially>("InitializeInitially"),
        kInitializeAsync,
        IntOut<&ITessary::GetInitializationInfo>("GetInitializationInfo"),
        ResultOnly<&ITessary::Uninitialize>("Uninitialize"),
        TextOut<&ITessary::GetStoragePath>("GetStoragePath", When::OnSuccess),
        ResultOnly<&ITessary::IsBusy>("IsBusy"),
        ResultOnly<&ITessary::StartDownloadProcess>("StartDownloadProcess"),
        BstrIn<&ITessary::SetProductVersion>("SetProductVersion"),
        TextOut<&ITessary::GetProductVersion>("GetProductVersion", When::Always),
        IntIn<&ITessary::SetProductFlag>("SetProductFlag"),
        IntOut<&ITessary::GetProductFlag>("GetProductFlag"),
        BstrIn<&ITessary::SetPartnerId>("SetPartnerId"),
        TextOut<&ITessary::GetPartnerId>("GetPartnerId", When::Always),
        kSetListenPort,
        PortsOut<&ITessary::GetListenPort>("GetListenPort"),
        IntIn<&ITessary::SetFileSystemBufferSize>("SetFileSystemBufferSize"),
        IntOut<&ITessary::GetFileSystemBufferSize>("GetFileSystemBufferSize"),
        IntIn<&ITessary::SetFileSystemFlushBufferSize>("SetFileSystemFlushBufferSize"),
        IntOut<&ITessary::GetFileSystemFlushBufferSize>("GetFileSystemFlushBufferSize"),
        IntIn<&ITessary::SetHalfOpenConnectionLimit>("SetHalfOpenConnectionLimit"),
        IntOut<&ITessary::GetHalfOpenConnectionLimit>("GetHalfOpenConnectionLimit"),
        IntIn<&ITessary::SetConnectionLimit>("SetConnectionLimit"),
        IntOut<&ITessary::GetConnectionLimit>("GetConnectionLimit"),
        IntIn<&ITessary::OnLogin>("OnLogin"),
        BoolIn<&ITessary::EnableCommonP2sChannel>("EnableCommonP2sChannel"),
        ResultOnly<&ITessary::IsCommonP2sChannelEnabled>("IsCommonP2sChannelEnabled"),
        BoolIn<&ITessary::EnableCommonP2pChannel>("EnableCommonP2pChannel"),
        ResultOnly<&ITessary::IsCommonP2pChannelEnabled>("IsCommonP2pChannelEnabled"),
        ResultOnly<&ITessary::StartBatchOperationJournal>("StartBatchOperationJournal"),
        ResultOnly<&ITessary::IsBatchOperationJournalStarted>("IsBatchOperationJournalStarted"),
        ResultOnly<&ITessary::EndBatchOperationJournal>("EndBatchOperationJournal"),
        BstrIn<&ITessary::SetJumpKey>("SetJumpKey"),
        TextOut<&ITessary::GetJumpKey>("GetJumpKey", When::OnSuccess),
        UIntIn<&ITessary::CancelApplicationSpeedLimit>("CancelApplicationSpeedLimit"),
        BoolIn<&ITessary::DisableAccelerateForInvalidOrigin>("DisableAccelerateForInvalidOrigin"),
        IntOut<&ITessary::GetHistoricalMaxDownloadSpeed>("GetHistoricalMaxDownloadSpeed", When::OnSuccess),
        BoolIn<&ITessary::EnableSavingCdnStrategy>("EnableSavingCdnStrategy"),
        IntIn<&ITessary::SetCacheSize>("SetCacheSize", kLenientInt),
});

constexpr ClassTable<ITessary, kTessaryRows.size()> kTessaryTable{kTessaryClassName, KernelOf, kTessaryRows};

constexpr auto kTessaryMethods = MethodsOf<kTessaryTable>();

}  // namespace

const QZLRT_METHOD* TessaryClassMethods() { return kTessaryMethods.data(); }

}  // namespace tessary::luahost
