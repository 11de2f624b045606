// The four creation forms of a P2sp task through the task manager's create
// entries: what each builds, what its commit stores in a real task database,
// and what a later load reads back from the stored rows.

#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tasktypes/p2sp/CP2spTaskImporterResult.h"
#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Most tests here take the same path: create a task, check it in memory, commit and wait for its
// rows, release it, then load it again by id. The two helpers cover the wait and the reload; the
// tests read the table columns in between.
class P2spTaskStoreTest : public P2spManagedTaskFixture {
 protected:

  // Commits and waits until the task's P2spTask row is stored.
  void CommitAndStore(IP2spTask* task) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's next
    // checks still run.
    ASSERT_EQ(task->Commit(), S_OK);
    const uint64_t id = MainOf(task)->CTask::GetBasic()->GetTaskId();
    // Commit can return before the row exists, since the storing goes on in the background. The
    // loop pumps until the P2spTask row is there or the timeout passes; callers read both tables
    // right after.
    ASSERT_TRUE(platform::RunUntil([&] { return RowCount(p2spTable_, id) == 1; }, kLoadPumpTimeoutMs));
  }
  // The stored task `id` loaded again to its main level from a fresh record.
  CP2spTask* LoadBack(uint64_t id) { return SingleFileTaskWorld::LoadBack(id, TT_P2sp, 0); }

};

TEST_F(P2spTaskStoreTest, ANewTaskIsStoredAndLoadsBackAsCreated) {
  // In source form the URL ends in two slashes and an escaped backslash, so the real text ends in
  // three separator characters. The name holds a colon to show that a given name is changed before
  // it is used.
  platform::BstrHolder url(u"http://example.invalid/dir/a.bin//\\"), reference(u"http://example.invalid/"),
      folder(Folder().c_str()), name(u"a:b.bin"), description(u"the first");
  platform::ComPtr<IP2spTask> task;
  ASSERT_EQ(taskMgr_.CreateP2spTask(url.Get(), reference.Get(), folder.Get(), name.Get(), description.Get(), 936,
                                    65001, task.Out()),
            S_OK);
  CP2spTask* main = MainOf(task.Get());
  // The id is taken while the task is alive, because it is the only key to the rows and to the
  // reload after the task is released.
  const uint64_t id = main->CTask::GetBasic()->GetTaskId();
  EXPECT_EQ(StatusOf(main), static_cast<uint32_t>(TS_StandBy));
  EXPECT_EQ(main->GetMainData().Name, u"a_b.bin");  // made safe for the file system
  platform::BstrHolder stored, display;
  ULONG codePage = 0;
  ASSERT_EQ(task->GetUrl(stored.Out(), &codePage), S_OK);
  // The three trailing separators shrink to one slash in the URL the task works with, while the
  // display URL below keeps the text exactly as it was given.
  EXPECT_EQ(std::u16string(stored.Get()), u"http://example.invalid/dir/a.bin/");
  EXPECT_EQ(codePage, 936u);
  ASSERT_EQ(static_cast<IP2spTask2*>(main)->GetDisplayUrl(display.Out()), S_OK);
  EXPECT_EQ(std::u16string(display.Get()), u"http://example.invalid/dir/a.bin//\\");
  // An empty table here proves that the row found later comes from Commit and not from the
  // creation.
  EXPECT_EQ(RowCount(taskBase_, id), 0);  // nothing before the commit

  CommitAndStore(task.Get());
  EXPECT_EQ(RowCount(p2spTable_, id), 1);
  EXPECT_EQ(TextColumn(taskBase_, "Url", id), "http://example.invalid/dir/a.bin/");
  EXPECT_EQ(Column(taskBase_, "UrlCodePage", id), 936);
  // The two code pages differ on purpose, so a mix-up between the URL's and the reference's column
  // would show.
  EXPECT_EQ(Column(taskBase_, "ReferenceUrlCodePage", id), 65001);
  EXPECT_EQ(Column(p2spTable_, "FileNameFixed", id), 0);
  EXPECT_EQ(Column(p2spTable_, "OriginResourceSupportRange", id), 1);

  // The test lets go of its reference before the load, so the checks that follow look at what the
  // rows gave back. The old main pointer was borrowed from this task and must not be used until
  // LoadBack replaces it.
  task.Reset();
  main = LoadBack(id);
  ASSERT_NE(main, nullptr);
  const P2spTaskMainData& data = main->GetP2spData();
  EXPECT_EQ(data.Url, u"http://example.invalid/dir/a.bin/");
  EXPECT_EQ(data.ReferenceUrl, u"http://example.invalid/");
  EXPECT_EQ(data.DisplayUrl, u"http://example.invalid/dir/a.bin//\\");
  EXPECT_EQ(data.UrlCodePage, 936);
  EXPECT_EQ(data.ReferenceUrlCodePage, 65001);
  // The naming type stays NT_FromUrl although a name was passed in, and the name is not fixed
  // either. The completed task further down gets NT_ByUser and a fixed name.
  EXPECT_EQ(data.NamingType, static_cast<uint32_t>(NT_FromUrl));
  EXPECT_EQ(data.Name, u"a_b.bin");
  EXPECT_EQ(data.SavePath, Folder());
  EXPECT_FALSE(main->GetFileNameFixedField());
  EXPECT_TRUE(main->GetOriginResourceSupportRangeField());
  EXPECT_EQ(main->GetCidField(), nullptr);
}

TEST_F(P2spTaskStoreTest, APreDownloadTaskIsNeverStored) {
  platform::BstrHolder url(u"http://example.invalid/b.bin");
  platform::ComPtr<IP2spTask> task;
  // This form takes no folder, name or description, only the URL, an optional reference and the
  // two code pages.
  ASSERT_EQ(taskMgr_.CreatePreDownloadP2spTask(url.Get(), nullptr, 0, 0, task.Out()), S_OK);
  const uint64_t id = MainOf(task.Get())->CTask::GetBasic()->GetTaskId();
  EXPECT_EQ(task->IsPreDownload(), S_OK);
  // Commit succeeds and the task then counts as committed, so the missing rows below cannot be
  // blamed on a commit that was refused.
  ASSERT_EQ(task->Commit(), S_OK);
  EXPECT_EQ(task->IsCommited(), S_OK);
  // The storage worker runs in posting order: once a later task is stored,
  // anything the pre-download task posted has run.
  platform::BstrHolder later(u"http://example.invalid/later.bin"), folder(Folder().c_str()), none(u"");
  platform::ComPtr<IP2spTask> stored;
  ASSERT_EQ(taskMgr_.CreateP2spTask(later.Get(), nullptr, folder.Get(), none.Get(), none.Get(), 0, 0, stored.Out()),
            S_OK);
  // A row that never comes cannot be waited for, so the wait is on the second task's row instead.
  // Checking the first id before this point could pass merely because the worker had not got that
  // far.
  CommitAndStore(stored.Get());
  EXPECT_EQ(RowCount(taskBase_, id), 0);
  EXPECT_EQ(RowCount(p2spTable_, id), 0);
}

TEST_F(P2spTaskStoreTest, ACompletedTaskIsStoredFinishedWithItsSizesAndTimes) {
  // After the clock's time: stamps never go back behind the last one.
  constexpr ULONGLONG kCreated = 1'700'000'100;
  // The 600 seconds between the two stamps are what the task must report as its downloading
  // period.
  constexpr ULONGLONG kCompleted = kCreated + 600;
  platform::BstrHolder url(u"http://example.invalid/c.bin"), folder(Folder().c_str()), name(u"c.bin"), none(u"");
  platform::ComPtr<IP2spTask> task;
  // The cast is there because the call is made through the ITaskMgr4 interface.
  ASSERT_EQ(static_cast<ITaskMgr4&>(taskMgr_).CreateCompleteP2spTask(url.Get(), nullptr, folder.Get(), name.Get(),
                                                                      none.Get(), 0, 0, kCreated, kCompleted, 5000,
                                                                      task.Out()),
            S_OK);
  CP2spTask* main = MainOf(task.Get());
  const uint64_t id = main->CTask::GetBasic()->GetTaskId();
  // The task is finished from the moment it is created; no commit or download is needed to reach
  // this state.
  EXPECT_EQ(StatusOf(main), static_cast<uint32_t>(TS_Succeeded));
  EXPECT_EQ(main->GetMainData().DownloadingPeriod, 600u);
  EXPECT_EQ(task->IsFileNameFixed(), S_OK);
  ULONGLONG seconds = 0;
  ASSERT_EQ(task->GetCompletionTime(&seconds), S_OK);
  EXPECT_EQ(seconds, kCompleted);
  ASSERT_EQ(task->GetCreationTime(&seconds), S_OK);
  EXPECT_EQ(seconds, kCreated);
  // The single size passed in, 5000, has to show up as the bytes received here and, once stored,
  // as both ResourceSize and TotalReceiveSize.
  EXPECT_EQ(FullOf(main).GetTotalReceiveSizes()[0], 5000u);

  CommitAndStore(task.Get());
  EXPECT_EQ(Column(taskBase_, "Status", id), TS_Succeeded);
  EXPECT_EQ(Column(taskBase_, "ResourceSize", id), 5000);
  EXPECT_EQ(Column(taskBase_, "TotalReceiveSize", id), 5000);
  EXPECT_EQ(Column(taskBase_, "NamingType", id), NT_ByUser);
  EXPECT_EQ(Column(p2spTable_, "FileNameFixed", id), 1);

  task.Reset();
  main = LoadBack(id);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetP2spData().NamingType, static_cast<uint32_t>(NT_ByUser));
  // The fixed name and NT_ByUser must survive the reload together, as they were stored in
  // different tables.
  EXPECT_TRUE(main->GetFileNameFixedField());
  EXPECT_EQ(main->GetMainData().ResourceSize, 5000u);
}

TEST_F(P2spTaskStoreTest, AnImportedTaskTakesTheDataFilesFolderAndName) {
  // The folder and file name are joined without a separator, so Folder() has to end in one. The
  // checks below expect the path to split at that same point, with the separator left on the
  // folder's side.
  const std::u16string dataFile = Folder() + u"movie.mkv";
  platform::ComPtr<CP2spTaskImporterResult::Object> result;
  ASSERT_EQ(CP2spTaskImporterResult::Object::Create(result, u"http://example.invalid/movie.mkv", dataFile), S_OK);
  platform::ComPtr<IP2spTask> task;
  ASSERT_EQ(taskMgr_.CreateImportedP2spTask(result.Get(), task.Out()), S_OK);
  CP2spTask* main = MainOf(task.Get());
  const uint64_t id = main->CTask::GetBasic()->GetTaskId();
  EXPECT_EQ(main->GetMainData().Name, u"movie.mkv");
  EXPECT_EQ(main->GetMainData().SavePath, Folder());
  EXPECT_EQ(task->IsFileNameFixed(), S_OK);
  // Flags holds several bits, so only kFileCreated is tested. The commit stores it as the
  // FileCreated column, read as 1 below.
  EXPECT_NE(main->GetMainData().Flags & TaskMainData::kFileCreated, 0u);

  CommitAndStore(task.Get());
  EXPECT_EQ(Column(taskBase_, "FileCreated", id), 1);
  task.Reset();
  main = LoadBack(id);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetP2spData().Url, u"http://example.invalid/movie.mkv");
  EXPECT_EQ(main->GetMainData().Name, u"movie.mkv");
}

// Creation refuses what it cannot build, and leaves nothing behind.
TEST_F(P2spTaskStoreTest, CreationRefusesAnEmptyImportAndANameThatClimbsOut) {
  platform::ComPtr<CP2spTaskImporterResult::Object> empty;
  // Building the importer result succeeds, so the refusal has to come from CreateImportedP2spTask.
  ASSERT_EQ(CP2spTaskImporterResult::Object::Create(empty, u"", Folder() + u"x.bin"), S_OK);
  platform::ComPtr<IP2spTask> task;
  EXPECT_EQ(taskMgr_.CreateImportedP2spTask(empty.Get(), task.Out()), E_INVALIDARG);
  // The out pointer stays null after the refusal, which also lets the same holder be used for the
  // next creation.
  EXPECT_EQ(task.Get(), nullptr);
  platform::BstrHolder url(u"http://example.invalid/d.bin"), folder(Folder().c_str()), dots(u".."), none(u"");
  EXPECT_EQ(taskMgr_.CreateP2spTask(url.Get(), nullptr, folder.Get(), dots.Get(), none.Get(), 0, 0, task.Out()),
            S_OK);  // made safe: a name of dots only becomes "_"
  ASSERT_NE(task.Get(), nullptr);
  // Both dots together become a single underscore, so the name can no longer point to the parent
  // folder.
  EXPECT_EQ(MainOf(task.Get())->GetMainData().Name, u"_");
}

}  // namespace
}  // namespace tessary::test
