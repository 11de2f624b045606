#include "task/CTaskBasic.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "task/SequencedTime.h"
#include "tessary/ResultCodes.h"
#include "tests/task/basic/TaskTestFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Counts the task-basic events a client would see.
class EventCounter : public platform::ObjectRoot, public ITaskBasicEvent {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<EventCounter, ITaskBasicEvent>(),
    };
    return kMap;
  }
  HRESULT OnInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnReInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitializing(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnStatusChanged(ITaskBasic*, LONG previous) override {
    ++statusChanges;
    lastPrevious = previous;
    return S_OK;
  }
  HRESULT OnInRecycleStateChanged(ITaskBasic*) override { return Count(recycleChanges); }
  HRESULT OnCategoryChanged(ITaskBasic*) override { return Count(ownerChanges); }
  HRESULT OnUserReadChanged(ITaskBasic*) override { return Count(userReadChanges); }
  HRESULT OnPlayableChanged(ITaskBasic*) override { return Count(playableChanges); }
  HRESULT OnBackgroundChanged(ITaskBasic*) override { return Count(backgroundChanges); }

  int statusChanges = 0;
  LONG lastPrevious = -1;
  int recycleChanges = 0;
  int ownerChanges = 0;
  int userReadChanges = 0;
  int playableChanges = 0;
  int backgroundChanges = 0;

 private:
  static HRESULT Count(int& counter) {
    ++counter;
    return S_OK;
  }
};

constexpr uint64_t kSecond = 1'700'000'000;

class TaskBasicTest : public TaskTestFixture {
 protected:
  void SetUp() override {
    clock_.SetSystemTimeMs(static_cast<LONGLONG>(kSecond) * 1000);
    TaskTestFixture::SetUp();
    ASSERT_EQ(platform::ComObject<EventCounter>::Create(events_), S_OK);
    ASSERT_TRUE(taskMgr_.GetTaskBasicEventFirer().Attach(static_cast<ITaskBasicEvent*>(events_.Get())));
    basic_->SetStatusField(TS_StandBy);
  }

  // Loads the task to the main level, committed as a stored task is.
  TestTask* LoadMain() {
    auto* main = new TestTask;
    main->data.Flags |= TaskMainData::kCommitted;
    basic_->SetMain(main);
    return main;
  }
  // Loads the task to the full level; `extraFlags` are the full object's.
  TestTaskExtra* LoadFull(uint32_t extraFlags = 0) {
    TestTask* main = basic_->GetMain() ? static_cast<TestTask*>(basic_->GetMain()) : LoadMain();
    auto* extra = new TestTaskExtra;
    extra->SetTemporaryFlag((extraFlags & CTaskExtra::kTemporary) != 0);
    extra->SetPreDownloadFlag((extraFlags & CTaskExtra::kPreDownload) != 0);
    main->SetExtra(extra);
    return extra;
  }

  platform::ComPtr<platform::ComObject<EventCounter>> events_;
};

// ---- Status life cycle.

// Each row sets one status from a given one: the result, the status that
// stays, and whether the change was stamped, stored and fired. Guards the
// single setter against a change that skips one of its steps, or a repeat
// that posts or fires.
TEST_F(TaskBasicTest, StatusTransitionsAreStampedStoredAndFiredOnlyOnChange) {
  struct Row {
    const char* label;
    uint32_t from;
    uint32_t to;
    uint32_t result;
  } rows[] = {
      {"standby to start pending", TS_StandBy, TS_StartPending, 1},
      {"start pending to started", TS_StartPending, TS_Started, 1},
      {"started to succeeded", TS_Started, TS_Succeeded, 1},
      {"started to failed", TS_Started, TS_Failed, 1},
      {"started to stop pending", TS_Started, TS_StopPending, 1},
      {"stop pending to stopped", TS_StopPending, TS_Stopped, 1},
      {"seeding to succeeded", TS_Seeding, TS_Succeeded, 1},
      {"stopped to start waiting", TS_Stopped, TS_StartWaiting, 1},
      {"the same status again", TS_Started, TS_Started, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    processor_->posted.clear();
    basic_->SetStatusField(row.from);
    int fired = events_->statusChanges;
    EXPECT_EQ(basic_->SetStatus(row.to), row.result);
    EXPECT_EQ(basic_->GetStatusValue(), row.to);
    EXPECT_EQ(events_->statusChanges - fired, static_cast<int>(row.result));
    ASSERT_EQ(Posted().size(), row.result);
    if (row.result == 1) {
      EXPECT_EQ(events_->lastPrevious, static_cast<LONG>(row.from));
      EXPECT_EQ(Posted()[0].kind, MadeCommand::kStatus);
      EXPECT_EQ(Posted()[0].taskId, kTaskId);
      EXPECT_EQ(Posted()[0].first, row.to);
      EXPECT_EQ(SequencedTime::SecondsOf(Posted()[0].second), kSecond);
    }
  }
}

// A change keeps the recycle bit, and two changes within one second differ
// by one in the sequence.
TEST_F(TaskBasicTest, StatusChangesKeepTheRecycleBitAndStampInSequence) {
  basic_->SetStatusField(TS_Stopped);
  basic_->SetInRecycleFlag(TRUE);
  basic_->SetStatus(TS_StartPending);
  basic_->SetStatus(TS_Started);
  EXPECT_EQ(basic_->IsInRecycle(), S_OK);
  EXPECT_EQ(basic_->GetStatusValue(), TS_Started);
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1].second, Posted()[0].second + 1);
}

// The persistence rule: a temporary or pre-download task, or one never
// committed, changes and fires but posts nothing; at the basic and main
// levels a task always posts.
TEST_F(TaskBasicTest, OnlyStoredTasksPostTheirChanges) {
  struct Row {
    const char* label;
    int level;
    uint32_t extraFlags;
    bool committed;
    bool posts;
  } rows[] = {
      {"basic level", 0, 0, true, true},
      {"main level", 1, 0, true, true},
      {"full level, stored", 2, 0, true, true},
      {"full level, temporary", 2, CTaskExtra::kTemporary, true, false},
      {"full level, pre-download", 2, CTaskExtra::kPreDownload, true, false},
      {"full level, never committed", 2, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    basic_->SetMain(nullptr);
    basic_->SetStatusField(TS_StandBy);
    basic_->SetUserReadFlag(FALSE);
    basic_->SetTagValueField(0);
    processor_->posted.clear();
    if (row.level >= 1) LoadMain();
    if (row.level == 2) LoadFull(row.extraFlags);
    if (!row.committed) basic_->GetMain()->GetMainData().Flags &= ~TaskMainData::kCommitted;
    int fired = events_->statusChanges + events_->userReadChanges;

    EXPECT_EQ(basic_->SetStatus(TS_StartPending), 1u);
    EXPECT_EQ(basic_->SetUserRead(TRUE), S_OK);
    EXPECT_EQ(basic_->SetTagValue(0x4, TRUE), S_OK);
    EXPECT_EQ(events_->statusChanges + events_->userReadChanges - fired, 2);
    EXPECT_EQ(Posted().size(), row.posts ? 3u : 0u);
  }
}

// With the full object loaded a change records its time and the previous
// status, and clears the failure code unless the new status is Failed.
TEST_F(TaskBasicTest, StatusChangeUpdatesTheFullObject) {
  TestTaskExtra* extra = LoadFull();
  basic_->SetStatusField(TS_Started);
  extra->data.FailureErrorCode = 10002;
  basic_->SetStatus(TS_Failed);
  EXPECT_EQ(extra->data.FailureErrorCode, 10002u);
  EXPECT_EQ(extra->GetPreviousStatus(), TS_Started);
  EXPECT_EQ(extra->data.LastStatusChangeTime, Posted().back().second);

  basic_->SetStatus(TS_StandBy);
  EXPECT_EQ(extra->data.FailureErrorCode, 0u);
  EXPECT_EQ(extra->GetPreviousStatus(), TS_Failed);
}

// Succeeded while post-processing is pending keeps the task Started and
// starts the post-processing once: a second Succeeded while it runs starts
// no second run over the same file.
TEST_F(TaskBasicTest, PendingPostProcessingKeepsTheTaskStartedAndStartsOnce) {
  TestTaskExtra* extra = LoadFull();
  extra->postProcessingPending = true;
  basic_->SetStatusField(TS_StartPending);
  EXPECT_EQ(basic_->SetStatus(TS_Succeeded), 1u);
  EXPECT_EQ(basic_->GetStatusValue(), TS_Started);
  EXPECT_EQ(extra->postProcessingStarts, 1);

  EXPECT_EQ(basic_->SetStatus(TS_Succeeded), 0u);
  EXPECT_EQ(extra->postProcessingStarts, 1);

  extra->postProcessingPending = false;
  EXPECT_EQ(basic_->SetStatus(TS_Succeeded), 1u);
  EXPECT_EQ(basic_->GetStatusValue(), TS_Succeeded);
}

// Requeue stops a running task in the engine with the reason and queues it;
// any other status is left alone, so a finished or pending task is never put
// back in the queue.
TEST_F(TaskBasicTest, RequeueActsOnlyOnRunningTasks) {
  struct Row {
    uint32_t from;
    uint32_t to;
    int stops;
  } rows[] = {
      {TS_Started, TS_StartWaiting, 1}, {TS_Seeding, TS_StartWaiting, 1}, {TS_StartPending, TS_StartPending, 0},
      {TS_StopPending, TS_StopPending, 0}, {TS_Succeeded, TS_Succeeded, 0}, {TS_Stopped, TS_Stopped, 0},
      {TS_StandBy, TS_StandBy, 0},
  };
  TestTask* main = LoadMain();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.from);
    main->engineStops = 0;
    main->stopReason = 0;
    basic_->SetStatusField(row.from);
    EXPECT_EQ(basic_->Requeue(TSR_TaskLimit), 1u);
    EXPECT_EQ(basic_->GetStatusValue(), row.to);
    EXPECT_EQ(main->engineStops, row.stops);
    EXPECT_EQ(main->stopReason, row.stops == 1 ? TSR_TaskLimit : 0u);
  }
}

TEST_F(TaskBasicTest, ClientsSeePreDownloadingOnlyForAStartedPreDownloadTask) {
  ULONG status = 0;
  basic_->SetStatusField(TS_Started);
  LoadMain();
  ASSERT_EQ(basic_->GetStatus(&status), S_OK);
  EXPECT_EQ(status, TS_Started);
  LoadFull(CTaskExtra::kPreDownload);
  ASSERT_EQ(basic_->GetStatus(&status), S_OK);
  EXPECT_EQ(status, TS_PreDownloading);
  EXPECT_EQ(basic_->GetStatus(nullptr), E_INVALIDARG);
}

// ---- Flag setters.

// The unchanged-value answers differ per setter; a change fires once.
TEST_F(TaskBasicTest, FlagSettersAnswerAndFireOncePerChange) {
  EXPECT_EQ(basic_->SetUserRead(TRUE), S_OK);
  EXPECT_EQ(basic_->SetUserRead(TRUE), S_OK);
  EXPECT_EQ(events_->userReadChanges, 1);
  EXPECT_EQ(basic_->IsUserRead(), S_OK);

  EXPECT_EQ(basic_->SetPlayable(TRUE), S_OK);
  EXPECT_EQ(basic_->SetPlayable(TRUE), S_OK);
  EXPECT_EQ(events_->playableChanges, 1);

  EXPECT_EQ(basic_->SetBackground(TRUE), S_OK);
  EXPECT_EQ(basic_->SetBackground(TRUE), S_FALSE);
  EXPECT_EQ(events_->backgroundChanges, 1);

  EXPECT_EQ(basic_->SetFreeFromSchedule(TRUE), S_OK);
  EXPECT_EQ(basic_->SetFreeFromSchedule(TRUE), S_FALSE);
  EXPECT_EQ(basic_->IsFreeFromSchedule(), S_OK);

  // UserRead, Playable and the background's recycle time were stored; the
  // schedule flag is memory only.
  ASSERT_EQ(Posted().size(), 3u);
  EXPECT_EQ(Posted()[2].kind, MadeCommand::kRecycleTime);
  EXPECT_EQ(Posted()[2].first, TaskMainData::kMockValue);
}

// A background change of a loaded task that was never committed stays in
// memory, with the mock recycle time on the main object.
TEST_F(TaskBasicTest, BackgroundOfAnUncommittedTaskIsNotStored) {
  TestTask* main = LoadMain();
  main->data.Flags = 0;
  EXPECT_EQ(basic_->SetBackground(TRUE), S_OK);
  EXPECT_EQ(main->data.RemovingToRecycleTime, TaskMainData::kMockValue);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(events_->backgroundChanges, 0);
}

// A command that cannot be made leaves the change in memory; the setters
// that report it answer its failure.
TEST_F(TaskBasicTest, ACommandThatCannotBeMadeIsReported) {
  maker_.failure = E_OUTOFMEMORY;
  EXPECT_EQ(basic_->SetUserRead(TRUE), S_OK);
  EXPECT_EQ(basic_->SetTagValue(0x4, TRUE), E_OUTOFMEMORY);
  ULONG tag = 0;
  basic_->GetTagValue(&tag);
  EXPECT_EQ(tag, 0x4u);
  EXPECT_EQ(basic_->SetBackground(TRUE), E_OUTOFMEMORY);
  EXPECT_EQ(events_->backgroundChanges, 0);
  EXPECT_EQ(basic_->SetStatus(TS_StartPending), 1u);
  EXPECT_EQ(events_->statusChanges, 1);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(TaskBasicTest, TagValueStoresTheWholeValue) {
  basic_->SetTagValueField(0x1);
  EXPECT_EQ(basic_->SetTagValue(0x4, TRUE), S_OK);
  EXPECT_EQ(basic_->SetTagValue(0x4, TRUE), S_OK);
  EXPECT_EQ(basic_->SetTagValue(0x4, FALSE), S_OK);
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[0].first, 0x5u);
  EXPECT_EQ(Posted()[1].first, 0x1u);
}

// ---- Recycle bin.

TEST_F(TaskBasicTest, OnlyIdleTopLevelTasksEnterTheRecycleBin) {
  for (uint32_t status = TS_Unknown; status <= kTaskStatusUnderDestruction; ++status) {
    SCOPED_TRACE(status);
    basic_->SetInRecycleFlag(FALSE);
    basic_->SetStatusField(status);
    HRESULT expected = MayEnterRecycleBin(status) ? S_OK : KRN_E_TASK_ACTIVE;
    EXPECT_EQ(basic_->RemoveToRecycle(), expected);
    EXPECT_EQ(basic_->IsInRecycle(), expected == S_OK ? S_OK : S_FALSE);
  }

  // A sub-task is refused after the status test, and answers with its group's bit.
  platform::ComPtr<CTaskBasic> group;
  ASSERT_EQ(CTaskBasic::Create(group), S_OK);
  basic_->SetInRecycleFlag(FALSE);
  basic_->SetStatusField(TS_Stopped);
  basic_->SetOwnerSilently(static_cast<ITaskBasic*>(group.Get()));
  EXPECT_EQ(basic_->RemoveToRecycle(), E_NOTIMPL);
  group->SetInRecycleFlag(TRUE);
  EXPECT_EQ(basic_->IsInRecycle(), S_OK);
  basic_->SetOwnerSilently(nullptr);
}

// Moving to the bin stamps the recycle time, then the status-change time,
// on the main object, the command and the full object; recovering clears it.
TEST_F(TaskBasicTest, RecycleMovesAreStampedStoredAndFired) {
  TestTaskExtra* extra = LoadFull();
  TestTask* main = static_cast<TestTask*>(basic_->GetMain());
  basic_->SetStatusField(TS_Succeeded);
  ASSERT_EQ(basic_->RemoveToRecycle(), S_OK);
  EXPECT_EQ(basic_->RemoveToRecycle(), S_OK);
  ASSERT_EQ(Posted().size(), 1u);
  const MadeCommand& removed = Posted()[0];
  EXPECT_EQ(removed.kind, MadeCommand::kRecycleTime);
  EXPECT_EQ(removed.second, removed.first + 1);
  EXPECT_EQ(main->data.RemovingToRecycleTime, removed.first);
  EXPECT_EQ(extra->data.LastStatusChangeTime, removed.second);
  EXPECT_EQ(basic_->GetStatusValue(), TS_Succeeded);

  ASSERT_EQ(basic_->RecoverFromRecycle(), S_OK);
  EXPECT_EQ(basic_->IsInRecycle(), S_FALSE);
  EXPECT_EQ(main->data.RemovingToRecycleTime, 0u);
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1].first, 0u);
  EXPECT_EQ(events_->recycleChanges, 2);
}

// ---- Objects and owner.

TEST_F(TaskBasicTest, LoadLevelFollowsTheAttachedObjects) {
  ITask* task = nullptr;
  EXPECT_EQ(basic_->GetLoadLevel(), 0u);
  EXPECT_EQ(basic_->GetTask(&task), KRN_E_TASK_NOT_LOADED);
  EXPECT_EQ(basic_->SetStopTaskReason(TSR_LowSpeed), E_FAIL);
  TestTask* main = LoadMain();
  EXPECT_EQ(main->GetBasic(), basic_.Get());
  EXPECT_EQ(basic_->GetLoadLevel(), 1u);
  LoadFull();
  EXPECT_EQ(basic_->GetLoadLevel(), 2u);
  EXPECT_EQ(basic_->SetStopTaskReason(TSR_LowSpeed), S_OK);
  EXPECT_EQ(main->stopReason, TSR_LowSpeed);

  main->SetEngineTaskId(7);
  basic_->SetStatusField(TS_StartWaiting);
  EXPECT_TRUE(basic_->IsWaitingWithEngineTask());

  main->SetEngineTaskId(CTask::kNoEngineTask);

  // An outside holder of the main object keeps its record alive.
  platform::ComPtr<CTask> held(main);
  CTaskBasic* record = basic_.Get();
  basic_.Reset();
  EXPECT_EQ(held->GetBasic(), record);
}

TEST_F(TaskBasicTest, OwnerChangesFireOnceAndTheLinkHoldsNoReference) {
  platform::ComPtr<CTaskBasic> group;
  ASSERT_EQ(CTaskBasic::Create(group), S_OK);
  group->SetTaskId(7);
  ITaskBasic* groupInterface = group.Get();
  groupInterface->AddRef();
  ULONG before = groupInterface->Release();

  basic_->SetOwner(groupInterface);
  basic_->SetOwner(groupInterface);
  EXPECT_EQ(events_->ownerChanges, 1);
  EXPECT_TRUE(basic_->IsSubTask());
  EXPECT_EQ(basic_->GetGroupTaskId(), 7u);
  EXPECT_EQ(basic_->GetOwnerCategory(), nullptr);
  groupInterface->AddRef();
  EXPECT_EQ(groupInterface->Release(), before);

  ITaskBasic* out = nullptr;
  ASSERT_EQ(basic_->GetGroupTask(&out), S_OK);
  EXPECT_EQ(out, groupInterface);
  out->Release();
  out = nullptr;

  basic_->SetOwner(nullptr);
  EXPECT_EQ(events_->ownerChanges, 2);
  EXPECT_EQ(basic_->GetGroupTaskId(), CTaskBasic::kNoTaskId);
  EXPECT_EQ(basic_->GetGroupTask(&out), E_FAIL);
}

TEST_F(TaskBasicTest, LiveRecordsAreCounted) {
  LONG live = CTaskBasic::GetLiveTaskBasicCount();
  {
    platform::ComPtr<CTaskBasic> other;
    ASSERT_EQ(CTaskBasic::Create(other), S_OK);
    EXPECT_EQ(CTaskBasic::GetLiveTaskBasicCount(), live + 1);
  }
  EXPECT_EQ(CTaskBasic::GetLiveTaskBasicCount(), live);
}

}  // namespace
}  // namespace tessary::test
