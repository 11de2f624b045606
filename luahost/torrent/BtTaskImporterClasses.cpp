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
  static constexpr const auto& kImporterClass = names::kBtTaskImporter;
  static constexpr const auto& kResultClass = names::kBtTaskImporterResult;
  // A result exists only once an import succeeded.
  static constexpr When kResultPushed = When::OnSuccess;
  static constexpr auto kResultRows = std::to_array<MethodRow<Result>>({
      ValueOut<&Result::GetSeedFileName, Out::Text, When::OnSuccess>("GetSeedFileName"),
      ValueOut<&Result::GetRootPath, Out::Text, When::OnSuccess>("GetRootPath"),
  });
};

}  // namespace

const QZLRT_METHOD* BtTaskImporterMethods() { return kImporterMethods<BtImporterFaces>.data(); }
const QZLRT_METHOD* BtTaskImporterResultMethods() { return kImporterResultMethods<BtImporterFaces>.data(); }

}  // namespace tessary::luahost
