#pragma once

// The importer classes of partly downloaded Bt and Emule files have one
// shape: ImportAsync ("Progressed" once the file is read, then "Complete"),
// Cancel, GetProgress, RequestResultAsync ("Complete") and GetResult, and
// their results are plain getters. A `Faces` struct names the interfaces,
// the two class names, when GetResult hands its object to the script and
// the rows of the result class:
//
//   struct Faces {
//     using Importer = ...;  using Result = ...;
//     using ImportCallback = ...;  using RequestResultCallback = ...;
//     static constexpr const auto& kImporterClass = names::...;
//     static constexpr const auto& kResultClass = names::...;
//     static constexpr When kResultPushed = ...;
//     static constexpr const char* kGetResultSignature = ...;  // for the reference
//     static constexpr std::array<MethodRow<Result>, N> kResultRows = ...;
//   };
//
// Threads: the owning thread.

#include <array>

#include "luahost/callback/StartWithHandler.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"

namespace tessary::luahost {

namespace detail {
inline constexpr LuaDescriptorRow kImportSlots[] = {{0, u"Complete"}, {1, u"Progressed"}, {0, nullptr}};
}  // namespace detail

// "Progressed" (importer, cookie), then "Complete" (importer, result, cookie).
template <class Faces>
class CImportCallbackT : public CLuaCallbackT<typename Faces::ImportCallback> {
  using Importer = typename Faces::Importer;

 public:
  CImportCallbackT() : CLuaCallbackT<typename Faces::ImportCallback>(detail::kImportSlots) {}
  HRESULT Progressed(Importer* importer, ULONG cookie) override {
    return this->Call(1, [=](lua_State* L) {
      PushObjectOrNil(L, Faces::kImporterClass, importer);
      PushInt32(L, cookie);
      return 2;
    });
  }
  HRESULT Complete(Importer* importer, HRESULT result, ULONG cookie) override {
    return this->Call(0, ResultAndCookie(
                             [importer](lua_State* L) { PushObjectOrNil(L, Faces::kImporterClass, importer); },
                             result, cookie));
  }
};

template <class Faces>
using CRequestImportResultCallbackT = CCompleteOnlyCallbackT<typename Faces::RequestResultCallback,
                                                             typename Faces::Importer, Faces::kImporterClass>;

namespace importer_rows {

// 2: optional handlers; 3: their cookie. Without handlers the operation
// runs with no callback and the cookie 0.
template <class Faces>
int ImportAsync(lua_State* L, void*, typename Faces::Importer* importer) {
  return StartWithHandler<CImportCallbackT<Faces>>(
      L, Faces::kImporterClass, 2, HandlerUse::Optional,
      [&](typename Faces::ImportCallback* callback, ULONG cookie) { return importer->ImportAsync(callback, cookie); });
}

template <class Faces>
int RequestResultAsync(lua_State* L, void*, typename Faces::Importer* importer) {
  return StartWithHandler<CRequestImportResultCallbackT<Faces>>(
      L, Faces::kImporterClass, 2, HandlerUse::Optional,
      [&](typename Faces::RequestResultCallback* callback, ULONG cookie) {
        return importer->RequestResultAsync(callback, cookie);
      });
}

template <class Faces>
int GetResult(lua_State* L, void*, typename Faces::Importer* importer) {
  using Result = typename Faces::Result;
  return PushObjectResult<Result, Faces::kResultClass, Faces::kResultPushed>(
      L, [&](Result** result) { return importer->GetResult(result); });
}

template <class Faces>
inline constexpr auto kRows = std::to_array<MethodRow<typename Faces::Importer>>({
    HookRow<typename Faces::Importer>("ImportAsync", &ImportAsync<Faces>, "[handler, uint32 cookie] -> hr"),
    ResultOnly<&Faces::Importer::Cancel>("Cancel"),
    ValueOut<&Faces::Importer::GetProgress>("GetProgress"),
    HookRow<typename Faces::Importer>("RequestResultAsync", &RequestResultAsync<Faces>,
                                      "[handler, uint32 cookie] -> hr"),
    HookRow<typename Faces::Importer>("GetResult", &GetResult<Faces>, Faces::kGetResultSignature),
});

template <class Faces>
inline constexpr ClassTable<typename Faces::Importer, kRows<Faces>.size()> kTable{
    Faces::kImporterClass, HeldAs<typename Faces::Importer>, kRows<Faces>, CollectLuaHolder};

template <class Faces>
inline constexpr ClassTable<typename Faces::Result, Faces::kResultRows.size()> kResultTable{
    Faces::kResultClass, HeldAs<typename Faces::Result>, Faces::kResultRows, CollectLuaHolder};

}  // namespace importer_rows

// The method tables of the importer class and of its result class, `__gc` first.
template <class Faces>
inline constexpr auto kImporterMethods = MethodsOf<importer_rows::kTable<Faces>>();
template <class Faces>
inline constexpr auto kImporterResultMethods = MethodsOf<importer_rows::kResultTable<Faces>>();

}  // namespace tessary::luahost
