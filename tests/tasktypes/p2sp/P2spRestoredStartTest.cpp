// A stored P2sp task as a restart leaves it, a record at the basic level:
// every road into a start (an ordinary start, a forced one, a re-download
// and the scheduler's start of a waiting task) raises it to its full level
// and runs it in the engine, and the caller hears the real outcome once.

#include "platform/com/BstrHolder.h"
#include "tests/task/start/RecordingCallback.h"
#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class P2spRestoredStartTest : public P2spManagedTaskFixture {
 protected:
  void TearDown() override {
    for (auto& restored : restored_) {
      if (CTask* main = restored->GetMain(); main != nullptr && main->HasEngineTask()) main->DeleteInEngine();
    }
    restored_.clear();
    P2spManagedTaskFixture::TearDown();
  }

  // A committed task with its rows stored; its id.
  uint64_t StoreTask(const char16_t* name) {
    platform::BstrHolder url(u"http://example.invalid/file.bin"), folder(Folder().c_str()), taskName(name),
        none(u"");
    platform::ComPtr<IP2spTask> task;
    EXPECT_EQ(taskMgr_.CreateP2spTask(url.Get(), none.Get(), folder.Get(), taskName.Get(), none.Get(), 0, 0,
                                      task.Out()),
              S_OK);
    if (!task) return 0;
    EXPECT_EQ(task->Commit(), S_OK);
    const uint64_t id = MainOf(task.Get())->CTask::GetBasic()->GetTaskId();
    EXPECT_TRUE(platform::RunUntil([&] { return RowCount(p2spTable_, id) == 1; }, kLoadPumpTimeoutMs));
    return id;
  }
  // The record a restart makes of stored task `id`: basic level, `status`.
  CTaskBasic* Restore(uint64_t id, uint32_t status) {
    taskMgr_.GetTaskCache().Clear();
    platform::ComPtr<CTaskBasic>& basic = restored_.emplace_back();
    EXPECT_EQ(CTaskBasic::Create(basic), S_OK);
    basic->SetTaskId(id);
    basic->SetTypeField(TT_P2sp);
    basic->SetStatusField(status);
    EXPECT_TRUE(taskMgr_.RegisterTask(basic.Get()));
    EXPECT_EQ(basic->GetLoadLevel(), 0u);
    return basic.Get();
  }
  bool PumpUntil(const std::function<bool()>& done) { return platform::RunUntil(done, kLoadPumpTimeoutMs); }

  std::vector<platform::ComPtr<CTaskBasic>> restored_;
};

// Guards a restored task stuck in the queue: each road used to answer
// KRN_E_TASK_WAITING and leave the task waiting without a load.
TEST_F(P2spRestoredStartTest, EveryRoadIntoAStartLoadsTheTaskAndRunsIt) {
  enum Road { kStart, kForcedStart, kReDownload, kSchedulerStart };
  struct Row {
    const char* label;
    Road road;
    uint32_t restoredStatus;
  } rows[] = {
      {"start", kStart, TS_Stopped},
      {"forced start of a waiting task", kForcedStart, TS_StartWaiting},
      {"re-download", kReDownload, TS_Stopped},
      {"the scheduler's start of a waiting task", kSchedulerStart, TS_StartWaiting},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CTaskBasic* basic = Restore(StoreTask(u"restored.bin"), row.restoredStatus);
    RecordingCallback callback;
    switch (row.road) {
      case kStart:
        EXPECT_EQ(basic->Start(FALSE, &callback, kCookie), S_OK);
        EXPECT_EQ(basic->GetStatusValue(), static_cast<uint32_t>(TS_StartPending)) << "pending while it loads";
        break;
      case kForcedStart:
        EXPECT_EQ(basic->Start(TRUE, &callback, kCookie), S_OK);
        break;
      case kReDownload:
        EXPECT_EQ(basic->ReDownload(FALSE, &callback, kCookie), S_OK);
        break;
      case kSchedulerStart:
        EXPECT_EQ(basic->StartTask(FALSE, nullptr, 0, CTask::kNoEngineTask), S_OK);
        break;
    }
    ASSERT_TRUE(PumpUntil([&] { return basic->GetStatusValue() == TS_Started; }));
    if (row.road != kSchedulerStart) {
      ASSERT_TRUE(PumpUntil([&] { return !callback.results.empty(); }));
      EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
      EXPECT_TRUE(callback.sourcesAndCookiesRight);
    }
    EXPECT_EQ(basic->GetLoadLevel(), 2u);
    EXPECT_TRUE(basic->GetMain()->HasEngineTask());
  }
}

// A record whose rows are gone cannot be raised: the start puts it back in
// the queue and says so, once, rather than leave it start-pending.
TEST_F(P2spRestoredStartTest, ATaskTheLoadCannotRaiseGoesBackToTheQueue) {
  const uint64_t id = StoreTask(u"gone.bin");
  db_.Exec("DELETE FROM " + taskBase_ + " WHERE TaskId=" + std::to_string(id));
  CTaskBasic* basic = Restore(id, TS_Stopped);
  RecordingCallback callback;
  EXPECT_EQ(basic->Start(FALSE, &callback, kCookie), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !callback.results.empty(); }));
  Drain();
  EXPECT_EQ(callback.results, std::vector<HRESULT>{KRN_E_TASK_WAITING});
  EXPECT_EQ(basic->GetStatusValue(), static_cast<uint32_t>(TS_StartWaiting));
  EXPECT_EQ(basic->GetLoadLevel(), 0u);
}

}  // namespace
}  // namespace tessary::test
