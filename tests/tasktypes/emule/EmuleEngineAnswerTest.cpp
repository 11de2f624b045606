// The engine answer of an Emule task: what each engine state does to the
// task's status, failure code and engine task, driven through the stand-in
// engine's control; and the answer fields no scripted engine reports (a
// failure without a size, an engine that knows no size yet, hashes that
// change), fed to the answer directly.

#include <cstring>

#include "tests/tasktypes/SingleFileEngineTable.h"
#include "tests/tasktypes/emule/EmuleTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class EmuleEngineAnswerTest : public EmuleTaskFixture {
 protected:
  // A started task with an engine task the fixture made.
  CEmuleTask* StartedTask() {
    CEmuleTask* task = NewTask();
    StartInEngine(task);
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    return task;
  }
  static platform::ComPtr<IEmuleTaskStatusDetail> DetailOf(CEmuleTask* task) {
    platform::ComPtr<ITaskStatusDetail> common;
    platform::ComPtr<IEmuleTaskStatusDetail> detail;
    if (SUCCEEDED(static_cast<IEmuleTask*>(task)->GetStatusDetail(common.Out()))) {
      common->QueryInterface(IID_IEmuleTaskStatusDetail, detail.OutVoid());
    }
    return detail;
  }
};

TEST_F(EmuleEngineAnswerTest, EachEngineStateMovesTheTaskAsItsTableSays) {
  int number = 0;
  for (const EngineStateRow& row : EngineStateRows()) {
    SCOPED_TRACE(row.label);
    // A file of its own: a finished row leaves its file in the folder.
    const std::u16string name = u"row" + platform::Utf8ToUtf16(std::to_string(++number)) + u".avi";
    CEmuleTask* task = NewTask(kEd2kLink, name.c_str());
    const uint32_t handle = StartInEngine(task, row.step != EngineStep::kNotStarted);
    ASSERT_NE(handle, 0u);
    task->CTask::GetBasic()->SetStatusField(row.current);
    if (row.forbidden) FullOf(task).GetEmuleData().Flags |= TaskFullData::kForbidden;
    DriveEngine(engine_, handle, static_cast<uint32_t>(task->GetEngineTaskId()), row);
    Poll(task);
    EXPECT_EQ(StatusOf(task), row.status);
    EXPECT_EQ(FullOf(task).GetEmuleData().FailureErrorCode, row.failureCode);
    EXPECT_EQ(task->HasEngineTask(), row.engineTaskKept);
    EXPECT_EQ(task->GetMainData().TotalReceiveSize, row.received == kAllOfIt ? kEd2kSize : row.received);
    if (row.status == TS_Succeeded) {
      EXPECT_NE(task->GetMainData().CompletionTime, 0u);
      EXPECT_EQ(task->GetMainData().Name, name);
    }
  }
}

// Guards against answers the scripted engine cannot give: a failure before
// any size, an early answer without a size, a failure that created no file,
// a name that would leave the folder.
TEST_F(EmuleEngineAnswerTest, AnswersWithoutASizeOrNameKeepWhatTheTaskKnows) {
  struct Row {
    const char* label;
    uint32_t state;
    uint32_t error;
    uint64_t size;
    const char* name;
    uint32_t status;
    uint32_t failureCode;
    uint64_t resourceSize;
    bool fileCreated;
    bool cidTaken;
  };
  const Row rows[] = {
      {"a failure without a size records the error and the hashes", kEngineStateFailed, 55, 0, "", TS_Failed, 55,
       kEd2kSize, true, true},
      {"a failure that created no file clears the file bit", kEngineStateFailed, kEngineErrorFileNotCreated, 0, "",
       TS_Failed, kEngineErrorFileNotCreated, kEd2kSize, false, true},
      {"a running answer without a size keeps the link's", kEngineStateDownloading, 0, 0, "", TS_Started, 0,
       kEd2kSize, true, true},
      {"a running answer with a size takes it", kEngineStateDownloading, 0, 2000, "", TS_Started, 0, 2000, true,
       true},
      {"an engine state before the start changes nothing", 1, 0, 2000, "", TS_Started, 0, kEd2kSize, false, false},
      {"an engine state this kernel does not know changes nothing", 42, 0, 2000, "", TS_Started, 0, kEd2kSize, false,
       false},
      {"a name climbing out of the folder is refused", kEngineStateDownloading, 0, 2000, "../evil.avi", TS_Started,
       0, 2000, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CEmuleTask* task = StartedTask();
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    info.state = row.state;
    info.errorCode = row.error;
    info.fileSize = row.size;
    std::strncpy(info.fileName, row.name, sizeof(info.fileName) - 1);
    QZTaskIndex index{};
    index.cbSize = sizeof(index);
    std::memset(index.cid, 0x11, sizeof(index.cid));
    task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
    EXPECT_EQ(StatusOf(task), row.status);
    EXPECT_EQ(FullOf(task).GetEmuleData().FailureErrorCode, row.failureCode);
    EXPECT_EQ(task->GetMainData().ResourceSize, row.resourceSize);
    EXPECT_EQ((task->GetMainData().Flags & TaskMainData::kFileCreated) != 0, row.fileCreated);
    EXPECT_EQ(task->GetCidField() != nullptr, row.cidTaken);
    EXPECT_EQ(task->GetMainData().Name, u"");
  }
}

// The first content id the engine reports is the task's for good; later
// answers confirm it, never replace it.
TEST_F(EmuleEngineAnswerTest, TheFirstEngineHashIsKeptForGood) {
  CEmuleTask* task = StartedTask();
  BYTE cid[20] = {};
  EXPECT_EQ(task->GetCid(cid), KRN_E_HASH_NOT_READY);
  EXPECT_EQ(FullOf(task).IsPropertyVerify(0, 0), S_FALSE);
  QZTaskInfo info{};
  info.state = kEngineStateDownloading;
  info.fileSize = kEd2kSize;
  QZTaskIndex index{};
  index.cbSize = sizeof(index);
  // An all-zero hash is no hash.
  task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
  EXPECT_EQ(task->GetCid(cid), KRN_E_HASH_NOT_READY);
  std::memset(index.cid, 0xAA, sizeof(index.cid));
  std::memset(index.gcid, 0xBB, sizeof(index.gcid));
  task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
  std::memset(index.cid, 0xCC, sizeof(index.cid));
  task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
  ASSERT_EQ(task->GetCid(cid), S_OK);
  EXPECT_EQ(cid[0], 0xAA);
  BYTE gcid[20] = {};
  ASSERT_EQ(task->GetGcid(gcid), S_OK);
  EXPECT_EQ(gcid[19], 0xBB);
  platform::ComPtr<IEmuleTaskStatusDetail> detail = DetailOf(task);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->IsCidReceived(), S_OK);
  EXPECT_EQ(detail->IsGcidReceived(), S_OK);
  EXPECT_EQ(FullOf(task).IsPropertyVerify(0, 0), S_OK);
  EXPECT_EQ(FullOf(task).IsPropertyVerify(0, 1), S_OK);
}

// Sizes over two answers, with the speed the answer measured: the run size
// grows by the difference, the remaining time is the rest at that speed,
// the peer counts stay 0.
TEST_F(EmuleEngineAnswerTest, TwoAnswersGiveRunSizeSpeedAndRemainingTime) {
  CEmuleTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  ReceiveInTwoSteps(task, handle);
  platform::ComPtr<IEmuleTaskStatusDetail> detail = DetailOf(task);
  ASSERT_TRUE(detail);
  ULONGLONG receive = 0, remaining = 0;
  ULONG speed = 0, p2spSpeed = 0, peers = 1;
  ASSERT_EQ(detail->GetReceiveSize(&receive), S_OK);
  ASSERT_EQ(detail->GetDownloadSpeed(&speed), S_OK);
  ASSERT_EQ(detail->GetP2spDownloadSpeed(&p2spSpeed), S_OK);
  ASSERT_EQ(detail->GetRemainderPeriod(&remaining), S_OK);
  ASSERT_EQ(detail->GetTotalPeerCount(&peers), S_OK);
  EXPECT_EQ(receive, 301000u);
  ASSERT_GT(speed, 0u);
  EXPECT_EQ(p2spSpeed, speed);
  EXPECT_EQ(remaining, (kEd2kSize - 301000 + speed - 1) / speed);
  EXPECT_EQ(peers, 0u);
  EXPECT_EQ(detail->IsFileCreated(), S_OK);

  // All of it received: nothing remains, whatever the speed.
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, static_cast<int64_t>(kEd2kSize)), 0);
  clock_.Advance(1000);
  Poll(task);
  ASSERT_EQ(detail->GetRemainderPeriod(&remaining), S_OK);
  EXPECT_EQ(remaining, 0u);
}

TEST_F(EmuleEngineAnswerTest, AForbiddenRunningTaskIsStoppedInTheEngine) {
  CEmuleTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  FullOf(task).GetEmuleData().Flags |= TaskFullData::kForbidden;
  Poll(task);
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixTaskState, handle), static_cast<int64_t>(kEngineStateStopped));
  Poll(task);
  EXPECT_EQ(StatusOf(task), static_cast<uint32_t>(TS_Failed));
  EXPECT_EQ(FullOf(task).GetEmuleData().FailureErrorCode, TFEC_Forbidden);
}

}  // namespace
}  // namespace tessary::test
