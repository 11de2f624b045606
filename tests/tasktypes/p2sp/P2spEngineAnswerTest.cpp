// The engine answer of a P2sp task: what each engine state does to the
// task's status, failure code and engine task, driven through the stand-in
// engine's control; and the answer fields no scripted engine reports (names,
// a failure without a size), fed to the answer directly.

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/tasktypes/SingleFileEngineTable.h"
#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr uint64_t kSize = kBrevixSimulatedSize;

class P2spEngineAnswerTest : public P2spTaskFixture {};

TEST_F(P2spEngineAnswerTest, EachEngineStateMovesTheTaskAsItsTableSays) {
  int number = 0;
  for (const EngineStateRow& row : EngineStateRows()) {
    SCOPED_TRACE(row.label);
    // A file of its own: a finished row leaves its file in the folder.
    const std::u16string name = u"row" + platform::Utf8ToUtf16(std::to_string(++number)) + u".bin";
    CP2spTask* task = NewTask(u"http://example.invalid/file.bin", name.c_str());
    const uint32_t handle = StartInEngine(task, row.step != EngineStep::kNotStarted);
    ASSERT_NE(handle, 0u);
    task->CTask::GetBasic()->SetStatusField(row.current);
    if (row.forbidden) FullOf(task).data.Flags |= TaskFullData::kForbidden;
    DriveEngine(engine_, handle, static_cast<uint32_t>(task->GetEngineTaskId()), row);
    Poll(task);
    EXPECT_EQ(StatusOf(task), row.status);
    EXPECT_EQ(FullOf(task).data.FailureErrorCode, row.failureCode);
    EXPECT_EQ(task->HasEngineTask(), row.engineTaskKept);
    EXPECT_EQ(task->GetMainData().TotalReceiveSize, row.received == kAllOfIt ? kSize : row.received);
    // Only an answer the engine gave marks the file made, and not one saying
    // it made none (error 201).
    const bool answered = row.step != EngineStep::kNotStarted && row.step != EngineStep::kGone &&
                          row.step != EngineStep::kForgotten;
    const bool fileCreated = answered && !(row.step == EngineStep::kFail && row.value == 201);
    EXPECT_EQ((task->GetMainData().Flags & TaskMainData::kFileCreated) != 0, fileCreated);
    if (row.status == TS_Succeeded) {
      EXPECT_NE(task->GetMainData().CompletionTime, 0u);
    }
  }
}

TEST_F(P2spEngineAnswerTest, AForbiddenRunningTaskIsStoppedInTheEngine) {
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  FullOf(task).data.Flags |= TaskFullData::kForbidden;
  Poll(task);
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixTaskState, handle), static_cast<int64_t>(kEngineStateStopped));
  EXPECT_EQ(FullOf(task).data.StopReason, static_cast<uint32_t>(TSR_Forbidden));
  // The stop's answer then fails it for being forbidden.
  Poll(task);
  EXPECT_EQ(StatusOf(task), static_cast<uint32_t>(TS_Failed));
  EXPECT_EQ(FullOf(task).data.FailureErrorCode, TFEC_Forbidden);
}

// Sizes over two answers, with the speed the answer measured: the run size
// grows by the difference, the remaining time is the rest at that speed.
TEST_F(P2spEngineAnswerTest, TwoAnswersGiveRunSizeSpeedAndRemainingTime) {
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  ReceiveInTwoSteps(task, handle);
  platform::ComPtr<IP2spTaskStatusDetail> detail = DetailOf(task);
  ASSERT_TRUE(detail);
  ULONGLONG receive = 0, total = 0, resource = 0, remaining = 0;
  ULONG speed = 0, totalResources = 0, serverResources = 0;
  ASSERT_EQ(detail->GetReceiveSize(&receive), S_OK);
  ASSERT_EQ(detail->GetTotalReceiveSize(&total), S_OK);
  ASSERT_EQ(detail->GetResourceSize(&resource), S_OK);
  ASSERT_EQ(detail->GetDownloadSpeed(&speed), S_OK);
  ASSERT_EQ(detail->GetRemainderPeriod(&remaining), S_OK);
  EXPECT_EQ(receive, 301000u);
  EXPECT_EQ(total, 301000u);
  EXPECT_EQ(resource, kSize);
  ASSERT_GT(speed, 0u);
  EXPECT_EQ(remaining, (kSize - 301000 + speed - 1) / speed);
  EXPECT_EQ(detail->IsFileCreated(), S_OK);
  ASSERT_EQ(detail->GetTotalResourceCount(&totalResources), S_OK);
  ASSERT_EQ(detail->GetServerResourceCount(&serverResources), S_OK);
  EXPECT_EQ(totalResources, serverResources);
}

// Guards against a speed that counts the first bytes over less time than
// they took: those of the first answer came since the run began.
TEST_F(P2spEngineAnswerTest, TheFirstBytesCountOverTheTimeTheyTook) {
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->QzTessary::CTask::GetBasic()->SetStatusField(QzTessary::TS_Started);
  clock_.Advance(2000);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 100000), 0);
  Poll(task);
  platform::ComPtr<IP2spTaskStatusDetail> detail = DetailOf(task);
  ASSERT_TRUE(detail);
  ULONG speed = 0;
  ASSERT_EQ(detail->GetDownloadSpeed(&speed), S_OK);
  EXPECT_EQ(speed, 50000u) << "100000 bytes in 2 s";
}

// The engine's file name is the server's: only a plain file name may become
// the task's name, since SavePath + Name is later written and deleted.
TEST_F(P2spEngineAnswerTest, OnlyASafeEngineFileNameBecomesTheTaskName) {
  struct Row {
    const char* label;
    const char* engineName;
    const char16_t* name;  // null: the task keeps its name
  };
  const Row rows[] = {
      {"a plain name is taken", "renamed.bin", u"renamed.bin"},
      {"a parent reference is refused", "..", nullptr},
      {"a path climbing out is refused", "../../etc/passwd", nullptr},
      {"a path into a subfolder is refused", "sub/file.bin", nullptr},
      {"a Windows separator is refused", "..\\evil.bin", nullptr},
      {"a control character is refused", "bad\x01name", nullptr},
      {"an empty name keeps the name", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CP2spTask* task = NewTask();
    const std::u16string before = task->GetMainData().Name;
    StartInEngine(task);
    task->CTask::GetBasic()->SetStatusField(TS_Started);
    QZTaskInfo info{};
    info.cbSize = sizeof(info);
    info.state = kEngineStateDownloading;
    info.fileSize = 100;
    std::strncpy(info.fileName, row.engineName, sizeof(info.fileName) - 1);
    QZTaskIndex index{};
    index.cbSize = sizeof(index);
    task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
    EXPECT_EQ(task->GetMainData().Name, row.name != nullptr ? std::u16string(row.name) : before);
  }
}

TEST_F(P2spEngineAnswerTest, AnUnknownEngineStateLeavesARunningTaskAsItWas) {
  CP2spTask* task = NewTask();
  StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  QZTaskInfo info{};
  info.cbSize = sizeof(info);
  info.state = 99;
  info.received = 500;
  QZTaskIndex index{};
  index.cbSize = sizeof(index);
  task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
  EXPECT_EQ(StatusOf(task), static_cast<uint32_t>(TS_Started));
  EXPECT_TRUE(task->HasEngineTask());
}

TEST_F(P2spEngineAnswerTest, AFailedAnswerWithoutASizeKeepsTheSizesButRecordsTheError) {
  CP2spTask* task = NewTask();
  StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  QZTaskInfo info{};
  info.state = kEngineStateFailed;
  info.errorCode = 55;
  info.received = 500;
  QZTaskIndex index{};
  task->ApplyEngineTaskInfo(0, &info, nullptr, &index);
  EXPECT_EQ(StatusOf(task), static_cast<uint32_t>(TS_Failed));
  EXPECT_EQ(FullOf(task).data.FailureErrorCode, 55u);
  EXPECT_EQ(task->GetMainData().TotalReceiveSize, 0u);
  EXPECT_FALSE(task->HasEngineTask());
}

// A started task is renamed by the engine; the name follows its answer.
TEST_F(P2spEngineAnswerTest, ARenameOfARunningTaskArrivesWithTheNextAnswer) {
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 1000), 0);
  Poll(task);
  platform::BstrHolder name(u"new.bin");
  ASSERT_EQ(task->SetFileName(name.Get(), TRUE, FALSE), S_OK);
  EXPECT_EQ(task->GetMainData().Name, u"file.bin");
  EXPECT_EQ(task->GetP2spData().NamingType, static_cast<uint32_t>(NT_ByUser));
  Drain();
  Poll(task);
  EXPECT_EQ(task->GetMainData().Name, u"new.bin");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "new.bin.qznq"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "file.bin.qznq"));
}

// A file the user has under the task's name stays: the download ends under
// the first free numbered name, and the task takes it as its name.
TEST_F(P2spEngineAnswerTest, AFinishedDownloadWhoseNameIsTakenTakesTheNumberedName) {
  std::filesystem::create_directories(folder_);
  { std::ofstream(folder_ / "file.bin") << "mine"; }
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  ASSERT_EQ(engine_.Control(kBrevixComplete, handle), 0);
  Poll(task);
  EXPECT_EQ(StatusOf(task), static_cast<uint32_t>(TS_Succeeded));
  EXPECT_EQ(task->GetMainData().Name, u"file(1).bin");
  EXPECT_EQ(std::filesystem::file_size(folder_ / "file(1).bin"), kSize);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "file.bin"), 4u) << "the user's file is untouched";
}

// Content ids the engine reports become the task's, and a finished
// download's size becomes its resource size.
TEST_F(P2spEngineAnswerTest, TheEnginesHashesBecomeTheTasks) {
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  const std::string hex(40, 'a');
  ASSERT_EQ(engine_.Control(kBrevixSetIndexHashes, handle, 0, (hex + std::string(40, 'b')).c_str()), 0);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 10), 0);
  BYTE cid[20] = {};
  EXPECT_EQ(task->GetCid(cid), KRN_E_HASH_NOT_READY);
  Poll(task);
  ASSERT_EQ(task->GetCid(cid), S_OK);
  EXPECT_EQ(cid[0], 0xAA);
  BYTE gcid[20] = {};
  ASSERT_EQ(task->GetGcid(gcid), S_OK);
  EXPECT_EQ(gcid[19], 0xBB);
  EXPECT_EQ(task->GetMainData().ResourceSize, kSize);
  platform::ComPtr<IP2spTaskStatusDetail> detail = DetailOf(task);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->IsCidReceived(), S_OK);
  EXPECT_EQ(detail->IsGcidReceived(), S_OK);
}

}  // namespace
}  // namespace tessary::test
