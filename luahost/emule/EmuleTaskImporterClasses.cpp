#include "luahost/emule/EmuleTaskImporterClasses.h"

#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"

namespace tessary::luahost {
namespace {

using Importer = IEmuleTaskImporter;
using Result = IEmuleTaskImporterResult;
using ResultCallback =
    CCompleteOnlyCallbackT<IEmuleTaskImporterRequestResultCallback, Importer, names::kEmuleTaskImporter>;

constexpr LuaDescriptorRow kImportSlots[] = {{0, u"Complete"}, {1, u"Progressed"}, {0, nullptr}};

void PushImporter(lua_State* L, Importer* importer) { PushObjectOrNil(L, names::kEmuleTaskImporter, importer); }

// "Progressed" (importer, cookie) once the link is read, then "Complete".
class CEmuleTaskImporterImportCallbackImpl : public CLuaCallbackT<IEmuleTaskImporterImportCallback> {
 public:
  CEmuleTaskImporterImportCallbackImpl() : CLuaCallbackT(kImportSlots) {}
  HRESULT Progressed(Importer* importer, ULONG cookie) override {
    return Call(1, [=](lua_State* L) {
      PushImporter(L, importer);
      PushInt32(L, cookie);
      return 2;
    });
  }
  HRESULT Complete(Importer* importer, HRESULT result, ULONG cookie) override {
    return Call(0, ResultAndCookie([importer](lua_State* L) { PushImporter(L, importer); }, result, cookie));
  }
};

int ImportAsync(lua_State* L, void*, Importer* importer) {
  return StartWithHandler<CEmuleTaskImporterImportCallbackImpl>(
      L, names::kEmuleTaskImporter, 2, HandlerUse::Optional,
      [&](IEmuleTaskImporterImportCallback* callback, ULONG cookie) { return importer->ImportAsync(callback, cookie); });
}
int RequestResultAsync(lua_State* L, void*, Importer* importer) {
  return StartWithHandler<ResultCallback>(L, names::kEmuleTaskImporter, 2, HandlerUse::Optional,
                                          [&](IEmuleTaskImporterRequestResultCallback* callback, ULONG cookie) {
                                            return importer->RequestResultAsync(callback, cookie);
                                          });
}

// GetResult hands out its object whatever the result code says.
constexpr auto kImporterRows = std::to_array<MethodRow<Importer>>({
    HookRow<Importer>("ImportAsync", &ImportAsync),
    ResultOnly<&Importer::Cancel>("Cancel"),
    ValueOut<&Importer::GetProgress>("GetProgress"),
    HookRow<Importer>("RequestResultAsync", &RequestResultAsync),
    HookRow<Importer>("GetResult", &ObjectOut<Result, &Importer::GetResult, names::kEmuleTaskImporterResult>),
});
constexpr ClassTable<Importer, kImporterRows.size()> kImporterTable{names::kEmuleTaskImporter, HeldAs<Importer>,
                                                                    kImporterRows, CollectLuaHolder};
constexpr auto kImporterMethods = MethodsOf<kImporterTable>();

constexpr auto kResultRows = std::to_array<MethodRow<Result>>({
    ValueOut<&Result::GetE2kUrl, Out::Text>("GetE2kUrl"),
    ValueOut<&Result::GetDataFile, Out::Text>("GetDataFile"),
});
constexpr ClassTable<Result, kResultRows.size()> kResultTable{names::kEmuleTaskImporterResult, HeldAs<Result>,
                                                              kResultRows, CollectLuaHolder};
constexpr auto kResultMethods = MethodsOf<kResultTable>();

}  // namespace

const QZLRT_METHOD* EmuleTaskImporterMethods() { return kImporterMethods.data(); }
const QZLRT_METHOD* EmuleTaskImporterResultMethods() { return kResultMethods.data(); }

}  // namespace tessary::luahost
