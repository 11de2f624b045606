// The Emule task's full object: the files its download keeps on disk, the
// verified properties, the statistics reference URL and the part-hash query.

#include <string>
#include <vector>

#include "foundation/event/TaskEvents.h"
#include "tasktypes/emule/IEmuleTaskExtra.h"
#include "tessary/ResultCodes.h"
#include "tests/tasktypes/emule/EmuleTaskFixture.h"
#include "tests/tasktypes/emule/RecordingCompletion.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Drives an Emule task through the full object that FullOf returns and checks three things: the
// returned codes, the events sent to an attached sink, and the answers given to a completion
// callback. Immediate results are checked straight after the call. Database writes are waited for
// with RunUntil, and engine answers are let through with Drain. The sink and the callback live on
// the test's stack and keep plain lists, so a repeated or missing notification shows up as a wrong
// list.
class ExtraEvents final : public UncountedSink<IEmuleTaskEvent> {
 public:
  // Both lists grow together, so the same index in each describes one event.
  HRESULT OnExtraPropertyChanged(IEmuleTask* task, ULONG propertyId) override {
    tasks.push_back(task);
    properties.push_back(propertyId);
    return S_OK;
  }
  std::vector<IEmuleTask*> tasks;
  std::vector<ULONG> properties;
};

using PartHashCallback = RecordingCompletion<IEmuleTaskExtraRequestIsPartHashValidCallback, IEmuleTaskExtra>;

class EmuleTaskExtraTest : public EmuleTaskFixture {
 protected:
  // Compares the call's exact code with `expected`, then copies the names into strings the test
  // owns. A null array gives an empty result and nothing is freed.
  static std::vector<std::u16string> FilesOf(CEmuleTask* task, HRESULT expected) {
    BSTR* names = nullptr;
    ULONG count = 0;
    EXPECT_EQ(FullOf(task).GetDownloadFileList(&names, &count), expected);
    std::vector<std::u16string> files;
    if (names == nullptr) return files;
    for (ULONG i = 0; i < count; ++i) files.emplace_back(names[i], SysStringLen(names[i]));
    // The copies must be complete by now, because the list goes back here with the same count it
    // was handed out with.
    FullOf(task).FreeDownloadFileList(names, count);
    return files;
  }
};

TEST_F(EmuleTaskExtraTest, ListsTheFilesTheDownloadKeepsOnDisk) {
  CEmuleTask* task = NewTask(kEd2kLink, u"film.avi");
  EXPECT_TRUE(FilesOf(task, S_FALSE).empty());  // nothing made yet
  task->SetFileCreated(TRUE);
  // The comparison includes order: the data file comes first, then the cfg file, both built on the
  // task name film.avi.
  const std::vector<std::u16string> running = {u"film.avi.emule.qznq", u"film.avi.qzemule.cfg"};
  EXPECT_EQ(FilesOf(task, S_OK), running);
  // Setting the status directly stands in for a finished download. The created flag stays set, so
  // the change from two names to one comes from the status alone.
  task->CTask::GetBasic()->SetStatusField(TS_Succeeded);
  EXPECT_EQ(FilesOf(task, S_OK), std::vector<std::u16string>{u"film.avi"});
  ULONG count = 0;
  EXPECT_EQ(FullOf(task).GetDownloadFileList(nullptr, &count), E_INVALIDARG);
}

TEST_F(EmuleTaskExtraTest, TheFileSizeIsVerifiedFromTheStart) {
  CEmuleTask* task = NewTask();
  // The answer lies in which success code comes back: S_OK for yes, S_FALSE for no. SUCCEEDED
  // accepts both, so the exact code is compared.
  EXPECT_EQ(FullOf(task).IsPropertyVerify(5, 2), S_OK);
  EXPECT_EQ(FullOf(task).IsPropertyVerify(0, 0), S_FALSE);
  EXPECT_EQ(FullOf(task).IsPropertyVerify(0, 1), S_FALSE);
  EXPECT_EQ(FullOf(task).IsPartHashValid(), S_OK);
}

// Guards against a change announced twice, an unchanged text announced, and
// a change of a task not yet stored written before its row exists.
TEST_F(EmuleTaskExtraTest, TheStatisticsReferenceUrlIsAnnouncedOncePerChange) {
  ExtraEvents events;
  ASSERT_TRUE(taskMgr_.GetFirers().emuleTask.Attach(&events));
  CEmuleTask* task = NewTask();
  platform::BstrHolder url(u"http://stats.invalid/a");
  ASSERT_EQ(FullOf(task).SetStatisticsReferenceUrl(url.Get()), S_OK);
  ASSERT_EQ(FullOf(task).SetStatisticsReferenceUrl(url.Get()), S_OK);
  // Two accepted calls leave one entry, because the second call brought the same text.
  EXPECT_EQ(events.properties, std::vector<ULONG>{0});
  EXPECT_EQ(events.tasks, std::vector<IEmuleTask*>{static_cast<IEmuleTask*>(task)});
  EXPECT_EQ(FullOf(task).SetStatisticsReferenceUrl(nullptr), E_INVALIDARG);

  const uint64_t id = task->CTask::GetBasic()->GetTaskId();
  ASSERT_EQ(static_cast<IEmuleTask*>(task)->Commit(), S_OK);
  // The row is awaited before the next change, so that the second URL meets a task that is already
  // stored.
  ASSERT_TRUE(platform::RunUntil(
      [&] { return db_.QueryInt("SELECT COUNT(*) FROM " + emuleTable_ + " WHERE TaskId=" + std::to_string(id)) == 1; },
      kLoadPumpTimeoutMs));
  platform::BstrHolder second(u"http://stats.invalid/b");
  ASSERT_EQ(FullOf(task).SetStatisticsReferenceUrl(second.Get()), S_OK);
  const std::string query = "SELECT StatisticsReferenceUrl FROM " + taskBase_ + " WHERE TaskId=" + std::to_string(id);
  // No further Commit is made: the setter alone has to bring the new text into the base table.
  ASSERT_TRUE(platform::RunUntil([&] { return db_.QueryText(query) == "http://stats.invalid/b"; }, kLoadPumpTimeoutMs));
  // One entry per distinct URL: neither the refused null nor the commit added another.
  EXPECT_EQ(events.properties, (std::vector<ULONG>{0, 0}));
  platform::BstrHolder read;
  ASSERT_EQ(FullOf(task).GetStatisticsReferenceUrl(read.Out()), S_OK);
  EXPECT_EQ(std::u16string(read.Get()), u"http://stats.invalid/b");
  taskMgr_.GetFirers().emuleTask.Detach(&events);
}

// Without an engine task no answer could ever come, so the caller hears so
// at once; with one it is answered once, behind the engine's queue.
TEST_F(EmuleTaskExtraTest, APartHashQueryAnswersOnceWithAFailure) {
  CEmuleTask* task = NewTask();
  PartHashCallback callback;
  EXPECT_EQ(FullOf(task).RequestIsPartHashValidAsync(&callback, 3), KRN_E_TASK_NOT_RUNNING);
  Drain();
  // Draining first shows that the refused request left nothing queued, and the zero reference
  // count shows that the callback is not held.
  EXPECT_TRUE(callback.results.empty());
  EXPECT_EQ(callback.references, 0u);

  StartInEngine(task);
  ASSERT_EQ(FullOf(task).RequestIsPartHashValidAsync(&callback, 4), S_OK);
  // Still empty before the drain, so the answer is not delivered from inside the request call.
  EXPECT_TRUE(callback.results.empty());
  Drain();
  EXPECT_EQ(callback.results, std::vector<HRESULT>{E_FAIL});
  // Cookie 4 ties the answer to the second request; the refused one carried 3.
  EXPECT_EQ(callback.cookies, std::vector<ULONG>{4});
  EXPECT_EQ(callback.references, 0u);
}

}  // namespace
}  // namespace tessary::test
