// A Bt task made from a parsed torrent with a selection of its files: its
// file table and the engine's selection, what its commit stores (the file
// rows in torrent order, the task's copy of the torrent, the download-file
// order as torrent indexes), and the file table's search.

#include <cstring>

#include "foundation/util/HexText.h"
#include "task/fileop/ITaskFileOperator.h"
#include "tasktypes/bt/CBtTaskRowReader.h"
#include "tests/support/FlowTotals.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class BtTaskCreateTest : public BtTaskFixture {
 protected:
  void SetUp() override {
    BtTaskFixture::SetUp();
    taskMgr_.SetRowReader(TT_Bt, &reader_);
  }
  void TearDown() override {
    taskMgr_.SetRowReader(TT_Bt, nullptr);
    BtTaskFixture::TearDown();
  }
  // The stored task `id` loaded again, kept by the fixture.
  CBtTask* LoadBtTask(uint64_t id) {
    tasks_.clear();
    auto* task = static_cast<CBtTask*>(LoadBack(id, TT_Bt));
    if (task != nullptr) tasks_.push_back(task);
    return task;
  }

  CBtTaskRowReader reader_{taskMgr_};
};

// Guards against positions and torrent indexes being mixed up when a
// padding entry sits between files, and against a selection outside the
// table or the task's name reaching the engine wrongly.
TEST_F(BtTaskCreateTest, ASelectionMapsPositionsToTorrentIndexes) {
  CBtTask* task = NewTask(AlbumTorrent(), {0, 2, 9}, u"Album");
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(task->GetFileTableSize(), 3u);
  EXPECT_EQ(task->GetFilePrimitiveIndex(0), 0u);
  EXPECT_EQ(task->GetFilePrimitiveIndex(1), 2u);
  EXPECT_EQ(task->GetFilePrimitiveIndex(2), 3u);
  EXPECT_TRUE(task->IsFileSelected(0));
  EXPECT_FALSE(task->IsFileSelected(1));
  EXPECT_TRUE(task->IsFileSelected(2));
  EXPECT_EQ(task->BuildSelectionText(), "1001") << "'1' at torrent indexes 0 and 3, the padding entry '0'";
  EXPECT_EQ(task->GetTargetDirectory(), Folder() + u"Album/");
  EXPECT_EQ(task->GetMainData().ResourceSize, 130u) << "a.txt and c.txt";
  ULONGLONG all = 0;
  ASSERT_EQ(ExtraOf(task).GetAllBtFileSize(&all), S_OK);
  EXPECT_EQ(all, 180u);
  EXPECT_EQ(StatusOf(task), TS_StandBy);
  EXPECT_EQ(task->GetTrackerList().size(), 0u) << "trackers come from the caller only";
  ULONG* positions = nullptr;
  ULONG count = 0;
  ASSERT_EQ(task->GetDownloadFile(&positions, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(positions[0], 0u);
  EXPECT_EQ(positions[1], 2u);
  task->FreeDownloadFileArray(positions);
}

// Guards against rows written in another order or with the position as the
// torrent index, a commit that leaves the task on the host's copy of the
// torrent, and an order stored as positions.
TEST_F(BtTaskCreateTest, TheCommitStoresTheFilesInTorrentOrderAndTheTorrentCopy) {
  CBtTask* task = NewTask(AlbumTorrent(), {0, 2});
  ASSERT_NE(task, nullptr);
  const ULONG order[] = {2, 0};
  ASSERT_EQ(ExtraOf(task).SetDownloadFileOrder(order, 2), S_OK);
  CommitAndStore(task);
  // Rows in the order they were written, one per torrent index.
  struct StoredFile {
    uint32_t torrentIndex;
    const char* download;
    const char* path;
    const char* name;
    const char* rowRank;
  };
  const StoredFile stored[] = {{0, "1", "", "a.txt", "1"}, {2, "0", "sub/", "b.txt", "2"}, {3, "1", "", "c.txt", "3"}};
  for (const StoredFile& file : stored) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(FileColumn(task, file.torrentIndex, "Download"), file.download);
    EXPECT_EQ(FileColumn(task, file.torrentIndex, "FilePath"), file.path);
    EXPECT_EQ(FileColumn(task, file.torrentIndex, "FileName"), file.name);
    EXPECT_EQ(FileColumn(task, file.torrentIndex,
                         "(SELECT COUNT(*) FROM " + btFileTable_ + " AS o WHERE o.BtFileId <= " + btFileTable_ +
                             ".BtFileId AND o.BtTaskId = " + btFileTable_ + ".BtTaskId)"),
              file.rowRank);
  }
  const std::string id = std::to_string(IdOf(task));
  EXPECT_EQ(db_.QueryText("SELECT hex(DownloadFileOrderData) FROM " + btTaskTable_ + " WHERE TaskId=" + id),
            "0300000000000000")
      << "positions 2 and 0 are stored as torrent indexes 3 and 0";
  BYTE hash[20] = {};
  ASSERT_EQ(task->GetInfoId(hash), S_OK);
  const std::u16string copy = Wide(folder_ / "config") + u"/" + BytesToHexString(hash, sizeof(hash)) + u".torrent";
  EXPECT_EQ(task->GetSeedFileField(), copy);
  EXPECT_TRUE(std::filesystem::exists(platform::Utf16ToUtf8(copy)));
  EXPECT_EQ(task->IsSeedFileCopied(), S_OK);
  EXPECT_EQ(db_.QueryText("SELECT SeedFile FROM " + btTaskTable_ + " WHERE TaskId=" + id), platform::Utf16ToUtf8(copy));
}

// Guards against a stored task that reads back with its files renumbered,
// its selection or order lost, or trackers and hash changed.
TEST_F(BtTaskCreateTest, AStoredTaskLoadsBackWithItsFilesSelectionAndOrder) {
  CBtTask* task = NewTask(AlbumTorrent(), {1, 2});
  ASSERT_NE(task, nullptr);
  platform::BstrHolder tracker(u"http://a.invalid/announce");
  const BSTR trackers[] = {tracker.Get()};
  ASSERT_EQ(task->SetTrackerUrl(trackers, 1), S_OK);
  const ULONG order[] = {2, 1};
  ASSERT_EQ(ExtraOf(task).SetDownloadFileOrder(order, 2), S_OK);
  CommitAndStore(task);
  const uint64_t id = IdOf(task);
  const std::vector<uint8_t> infoId = task->GetInfoIdField();
  CBtTask* loaded = LoadBtTask(id);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->GetBtExtra(), nullptr);
  ASSERT_EQ(loaded->GetFileTableSize(), 3u);
  EXPECT_EQ(loaded->GetFilePrimitiveIndex(1), 2u);
  EXPECT_FALSE(loaded->IsFileSelected(0));
  EXPECT_TRUE(loaded->IsFileSelected(1));
  EXPECT_TRUE(loaded->IsFileSelected(2));
  EXPECT_EQ(loaded->BuildSelectionText(), "0011");
  EXPECT_EQ(loaded->GetInfoIdField(), infoId);
  EXPECT_EQ(loaded->GetTrackerText(), u"http://a.invalid/announce");
  EXPECT_EQ(ExtraOf(loaded).GetDownloadFileOrderField(), (std::vector<uint32_t>{2, 1}));
  CBtFile* b = ExtraOf(loaded).GetFileAt(1, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetFilePathField(), u"sub/");
  EXPECT_EQ(b->GetFileNameField(), u"b.txt");
  EXPECT_EQ(b->GetFileSizeField(), 50u);
  EXPECT_EQ(b->GetFileOffsetField(), 112u) << "after a.txt and the padding entry";
  EXPECT_EQ(loaded->IsSeedFileCopied(), S_OK);
}

// Guards against a file's stored flow totals being left unread by the load,
// so that its next engine task counts from zero and overwrites them.
TEST_F(BtTaskCreateTest, AFileLoadsBackWithItsStoredFlowTotals) {
  CBtTask* task = NewTask(AlbumTorrent(), {1, 2});
  ASSERT_NE(task, nullptr);
  CommitAndStore(task);
  const uint64_t id = IdOf(task);
  // Type 5, origin 7: 10 bytes, as the file operator stores it.
  db_.Exec("UPDATE " + btFileTable_ +
           " SET OptionalChannelDataSize=x'0200000001000000050000000100000007000000" "0A00000000000000'"
           " WHERE BtTaskId=" + std::to_string(id) + " AND FileIndex=" + std::to_string(task->GetFilePrimitiveIndex(1)));
  CBtTask* loaded = LoadBtTask(id);
  ASSERT_NE(loaded, nullptr);
  const auto flowsOf = [&](uint32_t position) {
    platform::ComPtr<IBtFile> file;
    EXPECT_EQ(ExtraOf(loaded).GetFile(position, file.Out()), S_OK);
    platform::ComPtr<ITaskFileOperator> fileOperator;
    EXPECT_EQ(file->GetFileOperator(fileOperator.Out()), S_OK);
    return FlowTotals(fileOperator.Get());
  };
  EXPECT_EQ(flowsOf(1), (FlowTotalMap{{{5u, 7u}, 10u}}));
  EXPECT_TRUE(flowsOf(2).empty());
}

// Guards against a file whose task went away handing out an operator that
// reports to a full object no longer there.
TEST_F(BtTaskCreateTest, AFileOperatorBelongsToItsFileUntilTheTaskGoes) {
  CBtTask* task = NewTask(AlbumTorrent(), {0, 1});
  ASSERT_NE(task, nullptr);
  platform::ComPtr<IBtFile> file;
  ASSERT_EQ(ExtraOf(task).GetFile(1, file.Out()), S_OK);
  platform::ComPtr<ITaskFileOperator> fileOperator;
  ASSERT_EQ(file->GetFileOperator(fileOperator.Out()), S_OK);
  ULONG index = 0;
  ASSERT_EQ(fileOperator->GetFileIndex(&index), S_OK);
  EXPECT_EQ(index, 1u) << "the file's position";
  fileOperator.Reset();
  tasks_.clear();
  taskMgr_.GetTaskCache().Clear();
  EXPECT_EQ(file->GetFileOperator(fileOperator.Out()), E_FAIL);
  ULONG torrentIndex = 0;
  ASSERT_EQ(file->GetPrimitiveIndex(&torrentIndex), S_OK);
  EXPECT_EQ(torrentIndex, 0xFFFFFFFFu);
  EXPECT_EQ(file->IsDownloadFile(), E_FAIL);
}

// Guards against a start that hands the engine a torrent that is not there.
TEST_F(BtTaskCreateTest, AStartWithoutTheTorrentFailsTheTask) {
  CBtTask* task = NewTask(SingleTorrent("clip.bin", 64), {0});
  ASSERT_NE(task, nullptr);
  std::filesystem::remove(platform::Utf16ToUtf8(task->GetSeedFileField()));
  int32_t handle = CTask::kNoEngineTask;
  EXPECT_EQ(task->PrepareEngineTask(handle), KRN_E_SEED_FILE_UNAVAILABLE);
  EXPECT_FALSE(task->HasEngineTask());
  EXPECT_EQ(StatusOf(task), TS_Failed);
  ULONG code = 0;
  ASSERT_EQ(static_cast<IBtTaskExtra&>(ExtraOf(task)).GetFailureErrorCode(&code), S_OK);
  EXPECT_EQ(code, TFEC_SeedFileUnavailable);
}

// Guards against a selection that names no file deselecting every file, and
// a repeated selection counting as a change.
TEST_F(BtTaskCreateTest, SetDownloadFileRefusesEmptyAndForeignSelections) {
  CBtTask* task = NewTask(AlbumTorrent(), {0});
  ASSERT_NE(task, nullptr);
  const ULONG same[] = {0};
  const ULONG outside[] = {7, 8};
  const ULONG more[] = {0, 1, 1};
  EXPECT_EQ(task->SetDownloadFile(same, 0), E_FAIL);
  EXPECT_EQ(task->SetDownloadFile(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(task->SetDownloadFile(outside, 2), E_INVALIDARG);
  EXPECT_TRUE(task->IsFileSelected(0)) << "a refused selection changes nothing";
  EXPECT_EQ(task->SetDownloadFile(same, 1), S_FALSE);
  EXPECT_EQ(task->SetDownloadFile(more, 3), S_OK);
  EXPECT_EQ(task->GetMainData().ResourceSize, 150u) << "the resource size follows the selection";
  EXPECT_EQ(task->BuildSelectionText(), "101");
}

// Guards against tracker lists that read back differently: a URL holding a
// line break or an empty one would split or vanish in the stored text.
TEST_F(BtTaskCreateTest, TrackerListsRoundTripThroughTheirStoredText) {
  CBtTask* task = NewTask(SingleTorrent("clip.bin", 64), {0});
  ASSERT_NE(task, nullptr);
  platform::BstrHolder one(u"http://a.invalid/announce"), two(u"udp://b.invalid:80"), bad(u"http://c\n.invalid"),
      empty(u"");
  const BSTR good[] = {one.Get(), two.Get()};
  const BSTR withBreak[] = {one.Get(), bad.Get()};
  const BSTR withEmpty[] = {empty.Get()};
  EXPECT_EQ(task->SetTrackerUrl(withBreak, 2), E_INVALIDARG);
  EXPECT_EQ(task->SetTrackerUrl(withEmpty, 1), E_INVALIDARG);
  EXPECT_EQ(task->SetTrackerUrl(good, 0), E_INVALIDARG);
  ASSERT_EQ(task->SetTrackerUrl(good, 2), S_OK);
  const std::u16string text = task->GetTrackerText();
  EXPECT_EQ(text, u"http://a.invalid/announce\nudp://b.invalid:80");
  EXPECT_FALSE(task->SetTrackerTextField(text)) << "the stored text reads back as the same list";
  EXPECT_TRUE(task->SetTrackerTextField(u"\nhttp://a.invalid/announce\n\n"));
  EXPECT_EQ(task->GetTrackerList().size(), 1u);
}

// Guards against a caller reading hash bytes nobody wrote.
TEST_F(BtTaskCreateTest, AnInfoHashOfAnotherLengthIsNoHash) {
  CBtTask* task = NewTask(SingleTorrent("clip.bin", 64), {0});
  ASSERT_NE(task, nullptr);
  const uint8_t shortHash[4] = {1, 2, 3, 4};
  task->SetInfoIdField(shortHash, sizeof(shortHash));
  BYTE out[20];
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(task->GetInfoId(out), S_FALSE);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[19], 0);
  EXPECT_EQ(task->StopUpload(), E_FAIL) << "the engine stops a seeding by its 20-byte hash only";
}

// Guards against the interpolation search missing present entries, finding
// absent ones, or reading outside the table when hints or indexes are large.
TEST(BtFileTableTest, FindFileByPrimitiveIndexFindsEveryEntryAndNothingElse) {
  struct Row {
    const char* label;
    std::vector<uint32_t> indexes;
    uint32_t t;
    uint32_t low;
    uint32_t high;
    int32_t position;
  };
  const Row rows[] = {
      {"empty table", {}, 0, 0, 0, -1},
      {"single entry found", {7}, 7, 0, 0, 0},
      {"single entry absent", {7}, 3, 0, 0, -1},
      {"padding gap: 3 is at position 2", {0, 1, 3, 4}, 3, 0, 0, 2},
      {"padding gap: 2 is absent", {0, 1, 3, 4}, 2, 0, 0, -1},
      {"gap at the front", {5, 6, 9}, 6, 0, 0, 1},
      {"hints past the end", {0, 1, 3, 4}, 4, 99, 99, 3},
      {"hint at the found file", {0, 1, 3, 4}, 1, 1, 1, 1},
      {"index above every entry", {0, 1, 3, 4}, 9, 0, 0, -1},
      {"huge indexes", {0, 4000000000u, 4294967294u}, 4294967294u, 0, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    platform::ComPtr<CTaskBasic> basic;
    ASSERT_EQ(CTaskBasic::Create(basic), S_OK);
    platform::ComPtr<CBtTask> task;
    ASSERT_EQ(CBtTask::CreateAndAttach(basic.Get(), nullptr, task), S_OK);
    // Inserted out of order: the table keeps itself ascending.
    for (auto it = row.indexes.rbegin(); it != row.indexes.rend(); ++it) task->AddFileEntry(*it, false, false);
    EXPECT_EQ(task->FindFileByPrimitiveIndex(row.t, row.low, row.high), row.position);
    basic->SetMain(nullptr);
  }
}

}  // namespace
}  // namespace tessary::test
