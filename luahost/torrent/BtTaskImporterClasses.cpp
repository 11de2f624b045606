/*
 * Feeds the Bt interfaces, class names and result getters into the shared importer templates,
 * which build from them one Lua method table for the importer and one for the result it hands out.
 */
#include "luahost/torrent/BtTaskImporterClasses.h"

#include "luahost/frame/LuaClassNames.h"
#include "luahost/torrent/ImporterClassT.h"
#include "tasktypes/bt/IBtTaskImporter.h"

namespace tessary::luahost {
namespace {

struct BtImporterFaces {
  using Importer = IBtTaskImporter;
  using Result = IBtTaskImporterResult;
  using ImportCallback = IBtTaskImporterImportCallback;
  using RequestResultCallback = IBtTaskImporterRequestResultCallback;
  // Bound by reference so that the name itself can serve as a pointer template argument, which may
  // not point at a string literal.
  static constexpr const auto& kImporterClass = names::kBtTaskImporter;
  static constexpr const auto& kResultClass = names::kBtTaskImporterResult;
  // A result exists only once an import succeeded.
  static constexpr When kResultPushed = When::OnSuccess;
  // Must agree with kResultPushed: a failed GetResult returns hr alone.
  static constexpr const char* kGetResultSignature = "-> hr; ok: BtTaskImporterResult?";
  static constexpr auto kResultRows = std::to_array<MethodRow<Result>>({
      ValueOut<&Result::GetSeedFileName, Out::Text, When::OnSuccess>("GetSeedFileName"),
      ValueOut<&Result::GetRootPath, Out::Text, When::OnSuccess>("GetRootPath"),
  });
};

}  // namespace

LuaClassMethods BtTaskImporterMethods() { return kImporterMethods<BtImporterFaces>; }
LuaClassMethods BtTaskImporterResultMethods() { return kImporterResultMethods<BtImporterFaces>; }

}  // namespace tessary::luahost
