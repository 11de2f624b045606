// A magnet task from its link to its torrent: which links and names make a
// task, what its commit stores and a load brings back, and how the engine's
// answers move it until the torrent file lies in the magnet folder.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/util/CorvanePrivateUrl.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/magnet/CMagnetTask.h"
#include "tasktypes/magnet/CMagnetTaskExtra.h"
#include "tasktypes/magnet/CMagnetTaskStatusDetail.h"
#include "tasktypes/magnet/CMagnetTaskType.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "platform/com/BstrHolder.h"
#include "tests/tasktypes/SingleFileTaskWorld.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr char16_t kLink[] = u"magnet:?xt=urn:btih:000102030405060708090A0B0C0D0E0F10111213&dn=song.mp3&xl=4000";

class MagnetTaskTest : public SingleFileTaskWorld<CMagnetTask> {
 protected:
  void SetUp() override {
    SingleFileTaskWorld::SetUp();
    ASSERT_FALSE(TableNamed("MagnetTask").empty());
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
    CBtDownloadHelper::GetInstance()->SetMagnetDownloadSavePathField(Folder());
  }

  static uint64_t IdOf(CMagnetTask* task) { return task->CTask::GetBasic()->GetTaskId(); }
  static ULONG FailureCode(CMagnetTask* task) {
    ULONG code = 0;
    task->GetMagnetExtra()->GetFailureErrorCode(&code);
    return code;
  }
  static std::u16string Text(BSTR text) {
    std::u16string value = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return value;
  }

  // A task made through the task manager's entry, kept by the fixture; its
  // creation's result in `result`.
  CMagnetTask* NewTask(const char16_t* link, const char16_t* name, HRESULT* result = nullptr) {
    platform::BstrHolder linkText(link), nameText(name);
    IMagnetTask* made = nullptr;
    const HRESULT created = taskMgr_.CreateMagnetTask(linkText.Get(), nameText.Get(), &made);
    if (result != nullptr) *result = created;
    if (made == nullptr) return nullptr;
    CMagnetTask* task = MainOf(made);
    tasks_.push_back(task);
    made->Release();
    return task;
  }
  // Commits and waits until both rows are stored.
  void CommitAndStore(CMagnetTask* task) {
    ASSERT_EQ(static_cast<IMagnetTask*>(task)->Commit(), S_OK);
    const std::string table = TableNamed("MagnetTask");
    ASSERT_TRUE(platform::RunUntil([&] { return RowCount(table, IdOf(task)) == 1; }, kLoadPumpTimeoutMs));
  }
  // The engine task of a started `task`, its handle.
  uint32_t Started(CMagnetTask* task) {
    const uint32_t handle = StartInEngine(task);
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    return handle;
  }
  int64_t Calls(const char* entry) { return engine_.Control(kBrevixCallCount, 0, 0, entry); }

  CMagnetTaskType type_{taskMgr_};
};

// Guards against text that is no magnet link becoming a task that fails
// only once started, and against a name that leaves the magnet folder.
TEST_F(MagnetTaskTest, OnlyAMagnetLinkMakesATaskAndItsNameStaysAFileName) {
  std::u16string wrapped;
  ASSERT_TRUE(MakeCorvanePrivateUrl(kLink, wrapped));
  struct Row {
    const char* label;
    std::u16string link;
    const char16_t* name;
    HRESULT result;
    const char16_t* storedName;  // when made
  };
  const Row rows[] = {
      {"a magnet link with a name", kLink, u"song.torrent", S_OK, u"song.torrent"},
      {"a private link that wraps one", wrapped, u"wrapped.torrent", S_OK, u"wrapped.torrent"},
      {"no name: the info hash names the torrent", kLink, u"", S_OK,
       u"000102030405060708090A0B0C0D0E0F10111213.torrent"},
      {"separators in the name become '_'", kLink, u"../up/x.torrent", S_OK, u".._up_x.torrent"},
      {"a name of dots names no folder", kLink, u"..", S_OK, u"_"},
      {"an http URL", u"http://example.invalid/a.torrent", u"a", E_INVALIDARG, nullptr},
      {"a magnet link without its topic", u"magnet:?dn=song.mp3", u"a", E_INVALIDARG, nullptr},
      {"a hash of the wrong length", u"magnet:?xt=urn:btih:0001020304", u"a", E_INVALIDARG, nullptr},
      {"no text at all", u"", u"a", E_INVALIDARG, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    HRESULT result = E_FAIL;
    CMagnetTask* task = NewTask(row.link.c_str(), row.name, &result);
    EXPECT_EQ(result, row.result);
    if (row.storedName == nullptr) {
      EXPECT_EQ(task, nullptr);
      continue;
    }
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(StatusOf(task), TS_StandBy);
    EXPECT_EQ(task->GetMainData().Name, row.storedName);
    EXPECT_EQ(task->GetMainData().SavePath, Folder());
    EXPECT_EQ(task->GetTargetPath(), Folder() + row.storedName);
    BSTR link = nullptr;
    ASSERT_EQ(task->GetMagnetUrl(&link), S_OK);
    EXPECT_EQ(Text(link), row.link) << "the link as given, wrapped or not";
    EXPECT_EQ(task->GetEngineUrl(), kLink);
    EXPECT_EQ(task->IsContinuable(), S_FALSE);
  }
  EXPECT_EQ(Calls("QZ_CreateMagnetTask"), 0) << "nothing reaches the engine before a start";
}

// Guards against the magnet folder staying empty (the torrent would go to
// the working directory) when the host has set none.
TEST_F(MagnetTaskTest, WithoutAMagnetFolderTheModuleFolderIsTakenAndKept) {
  CBtDownloadHelper* helper = CBtDownloadHelper::GetInstance();
  helper->SetMagnetDownloadSavePathField(u"");
  CMagnetTask* task = NewTask(kLink, u"a.torrent");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetMainData().SavePath, GetModuleDirectory());
  EXPECT_EQ(helper->GetWorkingDirectory(), GetModuleDirectory());
}

// Guards against a committed magnet task that is not stored, or comes back
// without its link or name.
TEST_F(MagnetTaskTest, ACommittedTaskIsStoredAndLoadsBack) {
  CMagnetTask* task = NewTask(kLink, u"song.torrent");
  ASSERT_NE(task, nullptr);
  CommitAndStore(task);
  const uint64_t id = IdOf(task);
  EXPECT_EQ(Column(taskBase_, "Type", id), TT_Magnet);
  EXPECT_EQ(TextColumn(taskBase_, "Url", id), platform::Utf16ToUtf8(kLink));

  CMagnetTask* loaded = LoadBack(id, TT_Magnet, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, task);
  EXPECT_EQ(loaded->GetMagnetUrlField(), kLink);
  EXPECT_EQ(loaded->GetMainData().Name, u"song.torrent");
  EXPECT_EQ(loaded->GetTargetPath(), Folder() + u"song.torrent");
  ASSERT_NE(loaded->GetMagnetExtra(), nullptr);
  EXPECT_TRUE(loaded->IsCommitted());
}

// Guards against a fetch that never leaves its torrent where the host looks
// for it, and against a private link reaching the engine still wrapped.
TEST_F(MagnetTaskTest, AFinishedFetchLeavesTheTorrentInTheMagnetFolder) {
  std::u16string wrapped;
  ASSERT_TRUE(MakeCorvanePrivateUrl(kLink, wrapped));
  CMagnetTask* task = NewTask(wrapped.c_str(), u"song.torrent");
  ASSERT_NE(task, nullptr);
  CommitAndStore(task);
  const uint32_t handle = Started(task);
  ASSERT_NE(handle, 0u);
  const std::string target = (folder_ / "song.torrent").string();
  EXPECT_EQ(engine_.LastCall("QZ_CreateMagnetTask"), platform::Utf16ToUtf8(kLink) + "|" + target);

  Poll(task);
  EXPECT_EQ(StatusOf(task), TS_Started);
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  Poll(task);
  EXPECT_EQ(StatusOf(task), TS_Succeeded);
  EXPECT_FALSE(task->HasEngineTask());
  EXPECT_NE(task->GetMainData().CompletionTime, 0u);
  ASSERT_TRUE(std::filesystem::is_regular_file(target));
  QZTorrentFileInfo* torrent = nullptr;
  ASSERT_EQ(ParseTorrentFile(target.c_str(), &torrent), kMorvaleOk) << "the file is a torrent";
  ReleaseTorrentFileInfo(torrent);
  EXPECT_TRUE(platform::RunUntil([&] { return Column(taskBase_, "Status", IdOf(task)) == TS_Succeeded; },
                                 kLoadPumpTimeoutMs));

  // A second task of the same torrent finds it there and fetches nothing.
  CMagnetTask* again = NewTask(kLink, u"song.torrent");
  ASSERT_NE(again, nullptr);
  const int64_t creates = Calls("QZ_CreateMagnetTask");
  int32_t noHandle = CTask::kNoEngineTask;
  EXPECT_EQ(again->PrepareEngineTask(noHandle), KRN_E_TASK_COMPLETED);
  EXPECT_FALSE(again->HasEngineTask());
  EXPECT_EQ(StatusOf(again), TS_Succeeded);
  EXPECT_NE(again->GetMainData().CompletionTime, 0u);
  EXPECT_EQ(Calls("QZ_CreateMagnetTask"), creates);
}

enum class Step { kFail, kGone, kForbiddenFinish };

// Guards against an answer that fails with the wrong code, keeps an engine
// task that is over, or lets a forbidden task count as finished.
TEST_F(MagnetTaskTest, EngineFailuresFailTheTaskWithTheirCode) {
  struct Row {
    const char* label;
    Step step;
    ULONG failureCode;
  };
  const Row rows[] = {
      {"the engine fails the fetch with its code", Step::kFail, 42},
      {"a forbidden task whose fetch finishes fails with 7", Step::kForbiddenFinish, TFEC_Forbidden},
      // Last: the engine stays gone until it is initialised again.
      {"an engine that has gone fails the task with 10001", Step::kGone, 10001},
  };
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::u16string name = u"t" + platform::Utf8ToUtf16(std::to_string(++number)) + u".torrent";
    CMagnetTask* task = NewTask(kLink, name.c_str());
    ASSERT_NE(task, nullptr);
    const uint32_t handle = Started(task);
    ASSERT_NE(handle, 0u);
    switch (row.step) {
      case Step::kFail:
        ASSERT_EQ(engine_.Control(kBrevixFail, handle, 42), 0);
        break;
      case Step::kForbiddenFinish:
        task->GetMagnetExtra()->GetFullData().Flags |= TaskFullData::kForbidden;
        ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
        break;
      case Step::kGone:
        ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryTaskInfo"), 0);
        break;
    }
    Poll(task);
    EXPECT_EQ(StatusOf(task), TS_Failed);
    EXPECT_EQ(FailureCode(task), row.failureCode);
    EXPECT_FALSE(task->HasEngineTask());
  }
}

// Guards against a torrent name from remote peers placing the next torrent
// file outside the magnet folder, and against resource counts that never
// reach the status detail.
TEST_F(MagnetTaskTest, AnEngineAnswerNamesTheTorrentOnlyWithAPlainFileName) {
  CMagnetTask* task = NewTask(kLink, u"first.torrent");
  ASSERT_NE(task, nullptr);
  ASSERT_NE(Started(task), 0u);
  struct Row {
    const char* label;
    const char* engineName;
    const char16_t* name;
  };
  const Row rows[] = {
      {"a plain name is taken", "album.torrent", u"album.torrent"},
      {"a path climbing out is not", "../../SDK/evil.torrent", u"album.torrent"},
      {"a separator inside is not", "sub/evil.torrent", u"album.torrent"},
      {"no name keeps the one there", "", u"album.torrent"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    info.state = kEngineStateDownloading;
    info.fileSize = 4000;
    info.received = 100;
    info.verifiedReceived = 100;
    info.commonP2sServerCount = 5;
    info.commonP2sServerFirst = 2;
    std::snprintf(info.fileName, sizeof(info.fileName), "%s", row.engineName);
    task->ApplyEngineTaskInfo(0, &info, nullptr, nullptr);
    EXPECT_EQ(StatusOf(task), TS_Started);
    EXPECT_EQ(task->GetMainData().Name, row.name);
    EXPECT_EQ(task->GetTargetPath(), Folder() + row.name);
  }
  EXPECT_EQ(task->GetMainData().ResourceSize, 4000u);
  ITaskStatusDetail* detail = nullptr;
  ASSERT_EQ(static_cast<IMagnetTask*>(task)->GetStatusDetail(&detail), S_OK);
  IMagnetTaskStatusDetail* magnet = nullptr;
  ASSERT_EQ(detail->QueryInterface(IID_IMagnetTaskStatusDetail, reinterpret_cast<void**>(&magnet)), S_OK);
  ULONG total = 0, used = 0;
  EXPECT_EQ(magnet->GetTotalResourceCount(&total), S_OK);
  EXPECT_EQ(magnet->GetUsingResourceCount(&used), S_OK);
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(magnet->GetTotalResourceCount(nullptr), E_INVALIDARG);
  magnet->Release();
  detail->Release();
}

}  // namespace
}  // namespace tessary::test
