// The Emule importer against the re-import stand-in: what it reads back from
// the files an unfinished download left, how and when it answers, and what
// a cancel does to an import in flight.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "platform/text/Utf8.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/emule/IEmuleTaskImporter.h"
#include "tessary/ResultCodes.h"
#include "tests/support/ImportRecorder.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using platform::BstrHolder;
using platform::ComPtr;

constexpr char kLink[] = "ed2k://|file|f.iso|1000|00112233445566778899AABBCCDDEEFF|/";

using ImportCallback =
    ImportRecorder<IEmuleTaskImporter, IEmuleTaskImporterImportCallback, IEmuleTaskImporterRequestResultCallback>;

class EmuleTaskImporterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = MakeTempDir("emuleimport");
  }
  // The importer the helper makes for `tempFile` in the test's folder.
  ComPtr<IEmuleTaskImporter> MakeImporter(const std::string& tempFile) {
    BstrHolder path(std::u16string_view(platform::Utf8ToUtf16((folder_ / tempFile).string())));
    ComPtr<IEmuleTaskImporter> importer;
    EXPECT_EQ(QzTessary::CEmuleDownloadHelper::GetInstance()->CreateTaskImporter(path.Get(), nullptr,
                                                                                  importer.Out()),
              S_OK);
    return importer;
  }
  // What the engine leaves of an unfinished download of `base`.
  void WriteUnfinished(const std::string& dataSuffix) {
    WriteFileBytes(folder_ / ("f.iso" + dataSuffix), std::string(500, 'x'));
    WriteFileBytes(folder_ / "f.iso.qzemule.cfg", std::string("ed2k=") + kLink + "\n");
  }
  std::u16string LinkOf(IEmuleTaskImporter* importer, std::u16string* dataFile = nullptr) {
    ComPtr<IEmuleTaskImporterResult> result;
    EXPECT_EQ(importer->GetResult(result.Out()), S_OK);
    BstrHolder link, file;
    EXPECT_EQ(result->GetE2kUrl(link.Out()), S_OK);
    EXPECT_EQ(result->GetDataFile(file.Out()), S_OK);
    if (dataFile != nullptr) *dataFile = file.IsNull() ? u"(none)" : file.ToU16String();
    return link.IsNull() ? u"(none)" : link.ToU16String();
  }

  fs::path folder_;
};

// Guards against a failed read reported as success, a progress call on a
// failure, and a callback held after the answer.
TEST_F(EmuleTaskImporterTest, ImportsWhatTheUnfinishedDownloadLeft) {
  struct Row {
    const char* label;
    const char* dataSuffix;  // null: no files at all
    HRESULT expected;
  };
  const Row rows[] = {
      {"current suffix", ".emule.qznq", S_OK},
      {"older suffix", ".emule.nq", S_OK},
      {"no files", nullptr, E_FAIL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (row.dataSuffix != nullptr) WriteUnfinished(row.dataSuffix);
    const std::string suffix = row.dataSuffix != nullptr ? row.dataSuffix : ".emule.qznq";
    ComPtr<IEmuleTaskImporter> importer = MakeImporter("f.iso" + suffix);
    ImportCallback callback;
    ASSERT_EQ(importer->ImportAsync(&callback, 5), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !callback.results.empty(); }));
    Drain();
    callback.ExpectOneImportEndedAs(row.expected, 5);
    ULONG progress = 7;
    ASSERT_EQ(importer->GetProgress(&progress), S_OK);
    EXPECT_EQ(progress, row.expected == S_OK ? 100u : 0u);
    std::u16string dataFile;
    EXPECT_EQ(LinkOf(importer.Get(), &dataFile),
              row.expected == S_OK ? platform::Utf8ToUtf16(kLink) : std::u16string(u"(none)"));
    EXPECT_EQ(dataFile, platform::Utf8ToUtf16((folder_ / "f.iso").string()));
  }
}

TEST_F(EmuleTaskImporterTest, ACancelledImportAnswersNobodyAndSaysSoAfterwards) {
  WriteUnfinished(".emule.qznq");
  ComPtr<IEmuleTaskImporter> importer = MakeImporter("f.iso.emule.qznq");
  EXPECT_EQ(importer->ImportAsync(nullptr, 1), E_INVALIDARG);
  // Before any import: the data file is known, the link is not.
  EXPECT_EQ(LinkOf(importer.Get()), u"(none)");

  ImportCallback cancelled;
  ASSERT_EQ(importer->ImportAsync(&cancelled, 1), S_OK);
  ASSERT_EQ(importer->Cancel(), S_OK);
  ImportCallback request;
  ASSERT_EQ(importer->RequestResultAsync(&request, 2), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !request.results.empty(); }));
  Drain();
  EXPECT_TRUE(cancelled.events.empty());
  EXPECT_EQ(cancelled.references, 0u);
  EXPECT_EQ(request.results, std::vector<HRESULT>{KRN_E_EMULE_IMPORT_CANCELLED});
  EXPECT_EQ(LinkOf(importer.Get()), u"(none)");

  // A later import is not cancelled.
  ImportCallback again;
  ASSERT_EQ(importer->ImportAsync(&again, 3), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !again.results.empty(); }));
  EXPECT_EQ(again.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(LinkOf(importer.Get()), platform::Utf8ToUtf16(kLink));
}

}  // namespace
}  // namespace tessary::test
