/*
 * Supplies the Lua methods of the ed2k importer and of its result by filling in the importer
 * template shared with other task types. EmuleImporterFaces names the interfaces, callbacks, class
 * names and result rows; the template turns them into two method tables, and the two functions at
 * the end return one each.
 */
#include "luahost/emule/EmuleTaskImporterClasses.h"

#include "luahost/frame/LuaClassNames.h"
#include "luahost/torrent/ImporterClassT.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"

namespace tessary::luahost {
namespace {

struct EmuleImporterFaces {
  using Importer = IEmuleTaskImporter;
  using Result = IEmuleTaskImporterResult;
  using ImportCallback = IEmuleTaskImporterImportCallback;
  using RequestResultCallback = IEmuleTaskImporterRequestResultCallback;
  // Bound by reference, so the template gets the name constant itself and not a copy of it.
  static constexpr const auto& kImporterClass = names::kEmuleTaskImporter;
  static constexpr const auto& kResultClass = names::kEmuleTaskImporterResult;
  // The importer makes its result on demand, so GetResult hands out its
  // object whatever the result code says.
  static constexpr When kResultPushed = When::Always;
  // The question mark stands for a result that may be missing, even though it is pushed whatever
  // the code.
  static constexpr const char* kGetResultSignature = "-> hr, EmuleTaskImporterResult?";
  static constexpr auto kResultRows = std::to_array<MethodRow<Result>>({
      ValueOut<&Result::GetE2kUrl, Out::Text>("GetE2kUrl"),
      ValueOut<&Result::GetDataFile, Out::Text>("GetDataFile"),
  });
};

}  // namespace

LuaClassMethods EmuleTaskImporterMethods() { return kImporterMethods<EmuleImporterFaces>; }
LuaClassMethods EmuleTaskImporterResultMethods() { return kImporterResultMethods<EmuleImporterFaces>; }

}  // namespace tessary::luahost
