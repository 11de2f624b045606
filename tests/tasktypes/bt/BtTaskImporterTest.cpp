// The Bt importer against the re-import stand-in: what it reads back from
// the configuration file an unfinished download left, how and when it
// answers, what a cancel does, and the task made from its result.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "platform/text/Utf8.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/bt/CBtTaskImporterResult.h"
#include "tasktypes/bt/IBtTaskImporter.h"
#include "tessary/ResultCodes.h"
#include "tests/support/ImportRecorder.h"
#include "tests/sdk/engine/EngineFiles.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using platform::BstrHolder;
using platform::ComPtr;

using ImportCallback =
    ImportRecorder<IBtTaskImporter, IBtTaskImporterImportCallback, IBtTaskImporterRequestResultCallback>;

class BtTaskImporterTest : public BtTaskFixture {
 protected:
  ComPtr<IBtTaskImporter> MakeImporter(const fs::path& tempFile) {
    BstrHolder path(std::u16string_view(Wide(tempFile)));
    ComPtr<IBtTaskImporter> importer;
    EXPECT_EQ(QzTessary::CBtDownloadHelper::GetInstance()->CreateTaskImporter(path.Get(), u"", importer.Out()),
              S_OK);
    return importer;
  }
  // What the engine leaves of an unfinished download of `seed` into
  // `folder`: its configuration file.
  fs::path WriteUnfinished(const std::string& seed, const std::string& folder) {
    const fs::path config = folder_ / "config" / "00AA.qzbt.cfg";
    WriteFileBytes(config, "seed=" + seed + "\nfolder=" + folder + "\n");
    return config;
  }
  // "(none)" for a value the result does not know.
  static std::u16string TextOr(BstrHolder& text) { return text.IsNull() ? u"(none)" : text.ToU16String(); }
};

// Guards against a failed read reported as success, a progress call on a
// failure, a result handed out before an import found one, and a callback
// held after the answer.
TEST_F(BtTaskImporterTest, ImportsTheSeedFileAndFolderTheUnfinishedDownloadLeft) {
  const std::string seed = (folder_ / "config" / "album.torrent").string();
  const fs::path config = WriteUnfinished(seed, "/downloads/album");
  struct Row {
    const char* label;
    fs::path tempFile;
    HRESULT expected;
  };
  const Row rows[] = {
      {"configuration file", config, S_OK},
      {"resume file beside it", folder_ / "config" / "00AA.qzbt.dat", S_OK},
      {"a file the engine did not write", folder_ / "other.qzbt.cfg", E_FAIL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<IBtTaskImporter> importer = MakeImporter(row.tempFile);
    ComPtr<IBtTaskImporterResult> none;
    EXPECT_EQ(importer->GetResult(none.Out()), E_FAIL) << "no result before an import";
    ImportCallback callback;
    ASSERT_EQ(importer->ImportAsync(&callback, 5), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !callback.results.empty(); }));
    Drain();
    callback.ExpectOneImportEndedAs(row.expected, 5);
    LONG progress = 7;
    ASSERT_EQ(importer->GetProgress(&progress), S_OK);
    EXPECT_EQ(progress, -1);
    ComPtr<IBtTaskImporterResult> result;
    ASSERT_EQ(importer->GetResult(result.Out()), row.expected);
    if (row.expected != S_OK) continue;
    BstrHolder seedFile, rootPath;
    ASSERT_EQ(result->GetSeedFileName(seedFile.Out()), S_OK);
    ASSERT_EQ(result->GetRootPath(rootPath.Out()), S_OK);
    EXPECT_EQ(TextOr(seedFile), platform::Utf8ToUtf16(seed));
    EXPECT_EQ(TextOr(rootPath), u"/downloads/album");
  }
}

TEST_F(BtTaskImporterTest, ACancelledImportAnswersNobodyAndSaysSoAfterwards) {
  const fs::path config = WriteUnfinished("/t/album.torrent", "/downloads");
  ComPtr<IBtTaskImporter> importer = MakeImporter(config);
  EXPECT_EQ(importer->ImportAsync(nullptr, 1), E_INVALIDARG);
  ImportCallback cancelled;
  ASSERT_EQ(importer->ImportAsync(&cancelled, 1), S_OK);
  ASSERT_EQ(importer->Cancel(), S_OK);
  ImportCallback request;
  ASSERT_EQ(importer->RequestResultAsync(&request, 2), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !request.results.empty(); }));
  Drain();
  EXPECT_TRUE(cancelled.events.empty());
  EXPECT_EQ(cancelled.references, 0u);
  EXPECT_EQ(request.results, std::vector<HRESULT>{KRN_E_BT_IMPORT_CANCELLED});
  ComPtr<IBtTaskImporterResult> none;
  EXPECT_EQ(importer->GetResult(none.Out()), E_FAIL);

  // A later import is not cancelled.
  ImportCallback again;
  ASSERT_EQ(importer->ImportAsync(&again, 3), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !again.results.empty(); }));
  EXPECT_EQ(again.results, std::vector<HRESULT>{S_OK});
}

// Guards against the task's folder being nested once more below itself, or
// a folder of another name being taken for the task's own.
TEST_F(BtTaskImporterTest, AnImportedTaskContinuesInTheFolderTheDownloadUsed) {
  const std::u16string base = Folder();
  struct Row {
    const char* label;
    std::u16string rootPath;
    std::u16string target;
  };
  const Row rows[] = {
      {"folder named as the torrent", base + u"album/", base + u"album/"},
      {"folder of another name", base + u"elsewhere", base + u"elsewhere/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    auto info = Parse(AlbumTorrent(), "album.torrent");
    ASSERT_TRUE(info);
    ComPtr<QzTessary::CBtTaskImporterResult::Object> result;
    ASSERT_EQ(QzTessary::CBtTaskImporterResult::Object::Create(result, seedPath_, row.rootPath), S_OK);
    const ULONG positions[] = {1};
    QzTessary::BtImportRequest request{.result = result.Get(), .seedFileInfo = info.Get(), .fileIndexes = positions};
    ComPtr<QzTessary::CBtTask> task;
    ASSERT_EQ(QzTessary::CBtTask::CreateImported(&taskMgr_, request, task), S_OK);
    tasks_.push_back(task);
    EXPECT_EQ(task->GetTargetDirectory(), row.target);
    EXPECT_TRUE(task->IsFileSelected(1));
    EXPECT_FALSE(task->IsFileSelected(0));
  }

  ComPtr<QzTessary::CBtTaskImporterResult::Object> noSeed;
  ASSERT_EQ(QzTessary::CBtTaskImporterResult::Object::Create(noSeed, u"", base), S_OK);
  auto info = Parse(AlbumTorrent(), "album.torrent");
  ULONG positions[] = {0};
  IBtTask* task = nullptr;
  EXPECT_EQ(taskMgr_.CreateImportedBtTask(noSeed.Get(), info.Get(), positions, 0, nullptr, 0, &task), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.CreateImportedBtTask(noSeed.Get(), nullptr, positions, 1, nullptr, 0, &task), E_INVALIDARG);
  QzTessary::BtImportRequest request{.result = noSeed.Get(), .seedFileInfo = info.Get(), .fileIndexes = positions};
  ComPtr<QzTessary::CBtTask> made;
  EXPECT_EQ(QzTessary::CBtTask::CreateImported(&taskMgr_, request, made), E_INVALIDARG);
}

}  // namespace
}  // namespace tessary::test
