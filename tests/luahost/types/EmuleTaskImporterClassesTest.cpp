// The Emule importer classes over the helper's importer and the re-import
// stand-in: the import's two answers reach the script's handlers in order,
// and the result object comes back with the link read from the files.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "luahost/frame/LuaClassNames.h"
#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "platform/text/Utf8.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/luahost/types/LuaTypesFixture.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace names = luahost::names;
constexpr char kLink[] = "ed2k://|file|f.iso|1000|00112233445566778899AABBCCDDEEFF|/";

class EmuleTaskImporterClassesTest : public LuaTypesFixture<EngineTest> {
 protected:
  void SetUp() override {
    LuaTypesFixture::SetUp();
    const std::filesystem::path folder = MakeTempDir("luaimport");
    WriteFileBytes(folder / "f.iso.emule.qznq", std::string(500, 'x'));
    WriteFileBytes(folder / "f.iso.qzemule.cfg", std::string("ed2k=") + kLink + "\n");
    platform::BstrHolder path(std::u16string_view(platform::Utf8ToUtf16((folder / "f.iso.emule.qznq").string())));
    platform::ComPtr<IEmuleTaskImporter> importer;
    ASSERT_EQ(QzTessary::CEmuleDownloadHelper::GetInstance()->CreateTaskImporter(path.Get(), nullptr,
                                                                                  importer.Out()),
              S_OK);
    SetGlobal("importer", names::kEmuleTaskImporter, importer.Get());
  }
};

// Guards against the progress handler skipped or called after the
// completion, and the result's link lost on the way to the script.
TEST_F(EmuleTaskImporterClassesTest, AnImportReportsInOrderAndHandsOutItsResult) {
  ASSERT_EQ(Run(R"(
    assert(select("#", importer:ImportAsync(3, 1)) == 0, "a number for a handler")
    heard = {}
    assert(importer:ImportAsync({
      Progressed = function(_, cookie) heard[#heard + 1] = "progressed " .. cookie end,
      Complete = function(_, hr, cookie) heard[#heard + 1] = "complete " .. hr .. " " .. cookie end }, 5) == 0)
  )"), "");
  ASSERT_TRUE(PumpUntil([&] { return Run("assert(#heard == 2)") == ""; }));
  EXPECT_EQ(Run(R"(
    assert(heard[1] == "progressed 5" and heard[2] == "complete 0 5", heard[1] .. " / " .. tostring(heard[2]))
    assert(select(2, importer:GetProgress()) == 100)
    local hr, result = importer:GetResult()
    assert(hr == 0 and result, "GetResult")
    local hrLink, link = result:GetE2kUrl()
    assert(hrLink == 0 and link:find("f.iso", 1, true), "link " .. tostring(link))
    assert(select("#", result:GetDataFile()) == 2)
    assert(not pcall(importer.Cancel, result), "a result as the importer")
  )"), "");
}

}  // namespace
}  // namespace tessary::test
