// The P2sp importer against the re-import stand-in: what it reads back from
// the files an unfinished download left, how it answers, and what it keeps.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "tasktypes/p2sp/CP2spTaskImporter.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/tasktypes/p2sp/P2spImportTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using QzTessary::CP2spTaskImporter;
using tessary::platform::BstrHolder;
using tessary::platform::ComPtr;

class P2spTaskImporterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = MakeTempDir("import");
  }

  static ComPtr<IP2spTaskImporter> MakeImporter(const fs::path& tempFile) {
    ComPtr<IP2spTaskImporter> importer;
    EXPECT_EQ(CP2spTaskImporter::Object::CreateInterface(IID_IP2spTaskImporter, importer.OutVoid(),
                                                          Wide(tempFile.string())),
              S_OK);
    return importer;
  }

  // Imports and pumps until the callback has answered, and a little beyond,
  // so that a second answer would be seen.
  static void Import(IP2spTaskImporter* importer, RecordingImportCallback& callback,
                     ULONG cookie = 7) {
    ASSERT_EQ(importer->RequestResultAsync(&callback, cookie), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return callback.calls > 0; }));
    Drain();
  }

  fs::path folder_;
};

struct ImportCase {
  const char* label;
  // What the unfinished download left in the folder.
  enum class Files { kGood, kGoodOld, kMissing, kCorrupt, kLocalUrl } files;
  const char* tempFile;
  HRESULT expected;
  const char* dataFile;  // relative to the folder; null for none
};

// Guards against a failed read reported as success, a result left behind by
// a failure, and a data file taken from anything but the temporary suffix.
const ImportCase kImportCases[] = {
    {"good qznq", ImportCase::Files::kGood, "f.iso.qznq", S_OK, "f.iso"},
    {"good older nq", ImportCase::Files::kGoodOld, "f.iso.nq", S_OK, "f.iso"},
    {"configuration missing", ImportCase::Files::kMissing, "f.iso.qznq", E_FAIL, nullptr},
    {"configuration corrupt", ImportCase::Files::kCorrupt, "f.iso.qznq", E_FAIL, nullptr},
    // The service reads a ".cfg" file too, but no data file can be derived
    // from it: a task built from that would have no save path.
    {"configuration named itself", ImportCase::Files::kGood, "f.iso.qznq.cfg", E_FAIL, nullptr},
    // A crafted configuration would copy a local file beside the data file.
    {"configuration naming a local file", ImportCase::Files::kLocalUrl, "f.iso.qznq", E_FAIL, nullptr},
};

TEST_F(P2spTaskImporterTest, ImportsWhatTheUnfinishedDownloadLeft) {
  const std::string url = "http://host.test/dir/f.iso?k=1";
  for (const ImportCase& row : kImportCases) {
    SCOPED_TRACE(row.label);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path base = folder_ / "f.iso";
    switch (row.files) {
      case ImportCase::Files::kGood:
        WriteUnfinishedDownload(base, url);
        break;
      case ImportCase::Files::kGoodOld:
        WriteFileBytes(base.string() + ".nq", "data");
        WriteFileBytes(base.string() + ".nq.cfg", "url=" + url + "\n");
        break;
      case ImportCase::Files::kMissing:
        WriteFileBytes(base.string() + ".qznq", "data");
        break;
      case ImportCase::Files::kCorrupt:
        WriteFileBytes(base.string() + ".qznq", "data");
        WriteFileBytes(base.string() + ".qznq.cfg", std::string("\x1f\x8b\x08\x00 no keys\n", 13));
        break;
      case ImportCase::Files::kLocalUrl:
        WriteUnfinishedDownload(base, "file://" + (folder_ / "secret").string());
        break;
    }
    ComPtr<IP2spTaskImporter> importer = MakeImporter(folder_ / row.tempFile);
    RecordingImportCallback callback;
    Import(importer.Get(), callback, 42);

    EXPECT_EQ(callback.calls, 1) << "exactly one answer";
    EXPECT_EQ(callback.calledOnThread, ::GetCurrentThreadId()) << "answered on the owning thread";
    EXPECT_EQ(callback.lastImporter, importer.Get());
    EXPECT_EQ(callback.lastCookie, 42u);
    EXPECT_EQ(callback.lastResult, row.expected);
    EXPECT_EQ(callback.references, 0u) << "the import let the callback go";

    ComPtr<IP2spTaskImporterResult> result;
    ASSERT_EQ(importer->GetResult(result.Out()), row.expected);
    if (row.expected != S_OK) continue;
    BstrHolder gotUrl;
    BstrHolder reference;
    ASSERT_EQ(result->GetUrl(gotUrl.Out(), reference.Out()), S_OK);
    EXPECT_EQ(gotUrl.ToU16String(), Wide(url));
    EXPECT_FALSE(reference.IsNull());
    EXPECT_EQ(reference.Length(), 0u);
    BstrHolder dataFile;
    ASSERT_EQ(result->GetDataFile(dataFile.Out()), S_OK);
    EXPECT_EQ(dataFile.ToU16String(), Wide((folder_ / row.dataFile).string()));
    LONG urlCodePage = 0;
    LONG referenceCodePage = 0;
    EXPECT_EQ(result->GetCodePage(&urlCodePage, &referenceCodePage), S_OK);
    EXPECT_EQ(urlCodePage, -1);
    EXPECT_EQ(referenceCodePage, -1);
  }
}

TEST_F(P2spTaskImporterTest, ImporterReleasedInFlightStillAnswersAndKeepsItsResult) {
  WriteUnfinishedDownload(folder_ / "a.bin", "ftp://host.test/a.bin");
  RecordingImportCallback callback;
  IP2spTaskImporter* seen = nullptr;
  {
    ComPtr<IP2spTaskImporter> importer = MakeImporter(folder_ / "a.bin.qznq");
    seen = importer.Get();
    ASSERT_EQ(importer->RequestResultAsync(&callback, 1), S_OK);
    EXPECT_EQ(callback.references, 1u) << "the import in flight holds the callback";
  }
  // The caller's reference is gone; the import holds the importer until it
  // answers, so the answer reaches a live object (the sanitizer would tell).
  ASSERT_TRUE(PumpUntil([&] { return callback.calls == 1; }));
  EXPECT_EQ(callback.lastImporter, seen);
  EXPECT_EQ(callback.lastResult, S_OK);
  EXPECT_EQ(callback.references, 0u);
}

TEST_F(P2spTaskImporterTest, WithoutCallbackTheImportStillRunsAndEachSuccessMakesANewResult) {
  WriteUnfinishedDownload(folder_ / "a.bin", "http://host.test/first");
  ComPtr<IP2spTaskImporter> importer = MakeImporter(folder_ / "a.bin.qznq");
  ComPtr<IP2spTaskImporterResult> none;
  EXPECT_EQ(importer->GetResult(none.Out()), E_FAIL) << "no result before an import";

  ASSERT_EQ(importer->RequestResultAsync(nullptr, 0), S_OK);
  Drain();
  ComPtr<IP2spTaskImporterResult> first;
  ASSERT_EQ(importer->GetResult(first.Out()), S_OK);

  WriteUnfinishedDownload(folder_ / "a.bin", "http://host.test/second");
  ASSERT_EQ(importer->RequestResultAsync(nullptr, 0), S_OK);
  Drain();
  ComPtr<IP2spTaskImporterResult> second;
  ASSERT_EQ(importer->GetResult(second.Out()), S_OK);

  auto urlOf = [](IP2spTaskImporterResult* result) {
    BstrHolder url;
    BstrHolder reference;
    EXPECT_EQ(result->GetUrl(url.Out(), reference.Out()), S_OK);
    return url.ToU16String();
  };
  EXPECT_EQ(urlOf(second.Get()), u"http://host.test/second");
  EXPECT_EQ(urlOf(first.Get()), u"http://host.test/first") << "a result handed out never changes";

  // A failed import keeps the last good result.
  fs::remove(folder_ / "a.bin.qznq.cfg");
  RecordingImportCallback callback;
  Import(importer.Get(), callback);
  EXPECT_EQ(callback.lastResult, E_FAIL);
  ComPtr<IP2spTaskImporterResult> kept;
  ASSERT_EQ(importer->GetResult(kept.Out()), S_OK);
  EXPECT_EQ(kept.Get(), second.Get());
}

TEST(P2spTaskImporterResultTest, OutPointersAreCheckedAndUnknownValuesAreNull) {
  ComPtr<QzTessary::CP2spTaskImporterResult::Object> result;
  ASSERT_EQ(QzTessary::CP2spTaskImporterResult::Object::Create(result, u"http://h/x", u""), S_OK);
  BstrHolder filled(std::u16string_view(u"kept"));
  BSTR before = filled.Get();
  BstrHolder url;
  EXPECT_EQ(result->GetUrl(url.Out(), &before), E_INVALIDARG);
  EXPECT_TRUE(url.IsNull()) << "nothing handed out when one out pointer is filled";
  EXPECT_EQ(result->GetUrl(nullptr, nullptr), E_INVALIDARG);
  BSTR dataFile = nullptr;
  EXPECT_EQ(result->GetDataFile(&dataFile), S_OK);
  EXPECT_EQ(dataFile, nullptr) << "an unknown data file is null, not empty";
  EXPECT_EQ(result->GetDataFile(&before), E_INVALIDARG);
  EXPECT_EQ(before, filled.Get()) << "a filled out pointer is left as it was";
  EXPECT_EQ(result->GetCodePage(nullptr, nullptr), S_OK);
}

TEST(P2spTaskImporterDataFileTest, OnlyTheExactTemporarySuffixIsRemoved) {
  struct Row {
    const char16_t* tempFile;
    const char16_t* dataFile;
  };
  // Guards against stripping a suffix in the wrong letter case or order.
  const Row rows[] = {
      {u"/d/x.bin.nq", u"/d/x.bin"},     {u"/d/x.bin.qznq", u"/d/x.bin"},
      {u"/d/x.bin.QZNQ", u""},           {u"/d/x.bin", u""},
      {u"/d/x.qznq.nq", u"/d/x.qznq"},   {u"/d/xqznq", u""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CP2spTaskImporter::DataFileOf(row.tempFile), row.dataFile)
        << std::string(row.tempFile, row.tempFile + std::char_traits<char16_t>::length(row.tempFile));
  }
}

}  // namespace
}  // namespace tessary::test
