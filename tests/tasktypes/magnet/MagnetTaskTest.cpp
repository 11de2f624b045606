// Magnet tasks: which links make one, what its commit stores and a load
// brings back, and how its engine task fetches the torrent into the magnet
// folder, or finds it there already.

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/util/HexText.h"
#include "tests/tasktypes/magnet/MagnetTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr char16_t kLink[] = u"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=clip.bin&xl=4096";

using MagnetTaskTest = MagnetTaskFixture;

// Guards against a task made of text that is no magnet link, which would
// only fail once started.
TEST_F(MagnetTaskTest, OnlyAMagnetLinkMakesATask) {
  struct Row {
    const char* label;
    std::u16string link;
    HRESULT result;
  };
  const Row rows[] = {
      {"a magnet link", kLink, S_OK},
      {"an ordinary URL", u"http://example.invalid/file.torrent", E_INVALIDARG},
      {"a magnet link without its hash", u"magnet:?dn=clip.bin", E_INVALIDARG},
      {"a hash of the wrong length", u"magnet:?xt=urn:btih:0123456789abcdef", E_INVALIDARG},
      {"nothing", u"", E_INVALIDARG},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CMagnetTask* task = nullptr;
    EXPECT_EQ(NewMagnet(row.link, &task), row.result);
    EXPECT_EQ(task != nullptr, row.result == S_OK);
  }
  CMagnetTask* task = magnets_.front().Get();
  EXPECT_EQ(task->GetMainData().Name, u"0123456789ABCDEF0123456789ABCDEF01234567.torrent")
      << "the torrent is named by its hash until the engine names it";
  EXPECT_EQ(StatusOf(task), TS_StandBy);
  EXPECT_EQ(task->IsContinuable(), S_FALSE);
  platform::BstrHolder stored;
  ASSERT_EQ(task->GetMagnetUrl(stored.Out()), S_OK);
  EXPECT_EQ(std::u16string(stored.Get()), kLink);
}

// Guards against a committed magnet task that is silently not stored, or
// that loads back without its link.
TEST_F(MagnetTaskTest, ACommittedTaskIsStoredAndLoadsBack) {
  CMagnetTask* task = nullptr;
  ASSERT_EQ(NewMagnet(kLink, &task), S_OK);
  ASSERT_EQ(static_cast<IMagnetTask*>(task)->Commit(), S_OK);
  const uint64_t id = task->CTask::GetBasic()->GetTaskId();
  const std::string table = TableNamed("MagnetTask");
  ASSERT_TRUE(StoredAs("SELECT COUNT(*) FROM " + table + " WHERE TaskId=" + std::to_string(id), "1"));
  magnets_.clear();
  auto* back = static_cast<CMagnetTask*>(LoadBack(id, TT_Magnet));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetMagnetUrlField(), kLink);
  EXPECT_EQ(back->GetMainData().Name, u"0123456789ABCDEF0123456789ABCDEF01234567.torrent");
  EXPECT_NE(back->CTask::GetExtra(), nullptr);
}

// Guards against a fetch that ends without its torrent, or a torrent that
// a BitTorrent task cannot then be made from.
TEST_F(MagnetTaskTest, TheEngineFetchesTheTorrentIntoTheMagnetFolder) {
  CMagnetTask* task = nullptr;
  ASSERT_EQ(NewMagnet(kLink, &task), S_OK);
  int32_t none = CTask::kNoEngineTask;
  ASSERT_EQ(task->PrepareEngineTask(none), S_OK);
  AQDL_StartTask(static_cast<uint32_t>(task->GetEngineTaskId()));
  Drain();
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  const uint32_t handle = AQDLTaskManager::Instance().GetHandle(static_cast<uint32_t>(task->GetEngineTaskId()));
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  task->QueryEngineInfo(TRUE);
  Drain();
  EXPECT_EQ(StatusOf(task), TS_Succeeded);
  EXPECT_FALSE(task->HasEngineTask());
  EXPECT_NE(task->GetMainData().CompletionTime, 0u);
  const std::string torrent = platform::Utf16ToUtf8(task->GetTargetPath());
  ASSERT_TRUE(std::filesystem::exists(torrent));
  std::ifstream in(torrent, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CBtTask* bt = NewTask(bytes, {0}, u"", "fetched.torrent");
  ASSERT_NE(bt, nullptr);
  EXPECT_EQ(bt->GetFileTableSize(), 1u);
}

// Guards against a name chosen by remote peers placing the torrent outside
// the magnet folder: it becomes one safe file name there.
TEST_F(MagnetTaskTest, AnEngineReportedNameStaysInsideTheMagnetFolder) {
  struct Row {
    const char* label;
    const char* reported;
    const char16_t* name;
  };
  const Row rows[] = {
      {"the torrent's own name", "clip.torrent", u"clip.torrent"},
      {"a name climbing out", "../../SDK/evil.torrent", u".._.._SDK_evil.torrent"},
      {"the parent folder itself", "..", u"_"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CMagnetTask* task = nullptr;
    ASSERT_EQ(NewMagnet(kLink, &task), S_OK);
    int32_t none = CTask::kNoEngineTask;
    ASSERT_EQ(task->PrepareEngineTask(none), S_OK);
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    info.state = kEngineStateDownloading;
    info.fileSize = 100;
    std::strncpy(info.fileName, row.reported, sizeof(info.fileName) - 1);
    task->UpdateFromEngineInfo(0, &info);
    EXPECT_EQ(task->GetMainData().Name, row.name);
    EXPECT_EQ(StatusOf(task), TS_Started);
  }
}

// Guards against a start that fetches a torrent already there, and one that
// takes any file at the target for the torrent.
TEST_F(MagnetTaskTest, ATorrentAlreadyThereCompletesTheTaskOnlyWhenItIsTheLinkedOne) {
  auto info = Parse(SingleTorrent("clip.bin", 64), "clip.torrent");
  ASSERT_TRUE(info);
  BYTE hash[20] = {};
  ASSERT_EQ(info->GetInfoId(hash), S_OK);
  const std::u16string hex = BytesToHexString(hash, sizeof(hash));
  std::filesystem::create_directories(folder_ / dataFolder_);
  std::filesystem::copy_file(folder_ / "clip.torrent",
                             folder_ / dataFolder_ / (platform::Utf16ToUtf8(hex) + ".torrent"));
  CMagnetTask* task = nullptr;
  ASSERT_EQ(NewMagnet(u"magnet:?xt=urn:btih:" + hex, &task), S_OK);
  const int64_t creates = Calls("QZ_CreateMagnetTask");
  int32_t none = CTask::kNoEngineTask;
  EXPECT_EQ(task->PrepareEngineTask(none), KRN_E_TASK_COMPLETED);
  EXPECT_EQ(StatusOf(task), TS_Succeeded);
  EXPECT_FALSE(task->HasEngineTask());

  std::ofstream(folder_ / dataFolder_ / "0123456789ABCDEF0123456789ABCDEF01234567.torrent") << "not a torrent";
  CMagnetTask* other = nullptr;
  ASSERT_EQ(NewMagnet(kLink, &other), S_OK);
  EXPECT_EQ(other->PrepareEngineTask(none), E_FAIL);
  EXPECT_EQ(StatusOf(other), TS_Failed);
  Drain();
  EXPECT_EQ(Calls("QZ_CreateMagnetTask"), creates) << "no engine task was made for either";
}

}  // namespace
}  // namespace tessary::test
