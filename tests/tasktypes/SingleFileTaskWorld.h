#pragma once

// The world of a single-file task type's tests (P2sp, Emule): a task
// manager over a real task database in the test's folder, the stand-in
// engine in scripted mode behind the engine adapter, the tasks a test made
// (their engine tasks go before the world does), and the steps the tests
// share: start in the engine, poll, read the stored rows, load a stored task
// back from a fresh record.

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/engine/AQDLTaskManager.h"
#include "platform/com/ComPtr.h"
#include "platform/text/Utf8.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {

class LoadCallback final : public UncountedSink<ITaskMgrLoadTaskCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITask*) override { return S_OK; }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  std::vector<HRESULT> results;
};

template <class Task>
class SingleFileTaskWorld : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    QzTessary::AQDLCommandProcessor::Instance();
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    GoOnAfterEngineGone();
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
    folder_ = MakeTempDir("task");
  }
  void TearDown() override {
    // An engine task holds its task; the last answers go before the world.
    for (auto& task : tasks_) {
      if (task->HasEngineTask()) task->DeleteInEngine();
    }
    tasks_.clear();
    loaded_.Reset();
    Drain();
    LoadDbFixture::TearDown();
  }

  std::u16string Folder() const { return platform::Utf8ToUtf16(folder_.string()) + u"/"; }
  static uint32_t StatusOf(Task* task) { return task->QzTessary::CTask::GetBasic()->GetStatusValue(); }
  // The main object behind one of its interfaces.
  static Task* MainOf(IUnknown* task) {
    void* main = nullptr;
    EXPECT_EQ(task->QueryInterface(IID_NULL, &main), S_OK);
    return static_cast<Task*>(static_cast<QzTessary::CTask*>(main));
  }

  // The engine task of `task`, started in the engine; its engine handle.
  uint32_t StartInEngine(Task* task, bool start = true) {
    int32_t handle = QzTessary::CTask::kNoEngineTask;
    EXPECT_EQ(task->PrepareEngineTask(handle), S_OK);
    if (start) QzTessary::AQDL_StartTask(static_cast<uint32_t>(task->GetEngineTaskId()));
    Drain();
    return QzTessary::AQDLTaskManager::Instance().GetHandle(static_cast<uint32_t>(task->GetEngineTaskId()));
  }
  // One poll of the task and its answer.
  void Poll(Task* task) {
    task->QueryEngineInfo(TRUE);
    Drain();
  }

  // A started task's engine task `handle` receives 1000 bytes, then 300000
  // more two seconds later; each step is answered.
  void ReceiveInTwoSteps(Task* task, uint32_t handle) {
    task->QzTessary::CTask::GetBasic()->SetStatusField(QzTessary::TS_Started);
    ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 1000), 0);
    Poll(task);
    clock_.Advance(2000);
    ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 300000), 0);
    Poll(task);
  }

  // Values of the stored row of task `id` in `table`.
  int64_t RowCount(const std::string& table, uint64_t id) {
    return db_.QueryInt("SELECT COUNT(*) FROM " + table + " WHERE TaskId=" + std::to_string(id));
  }
  int64_t Column(const std::string& table, const std::string& column, uint64_t id) {
    return db_.QueryInt("SELECT " + column + " FROM " + table + " WHERE TaskId=" + std::to_string(id));
  }
  std::string TextColumn(const std::string& table, const std::string& column, uint64_t id) {
    return db_.QueryText("SELECT " + column + " FROM " + table + " WHERE TaskId=" + std::to_string(id));
  }

  // The stored task `id` of `type` loaded again to `level` from a fresh
  // record, which the world keeps.
  Task* LoadBack(uint64_t id, uint32_t type, ULONG level) {
    taskMgr_.GetTaskCache().Clear();
    platform::ComPtr<QzTessary::CTaskBasic> basic;
    EXPECT_EQ(QzTessary::CTaskBasic::Create(basic), S_OK);
    basic->SetTaskId(id);
    basic->SetTypeField(type);
    EXPECT_TRUE(taskMgr_.RegisterTask(basic.Get()));
    ITaskBasic* tasks[] = {basic.Get()};
    LoadCallback callback;
    EXPECT_EQ(taskMgr_.LoadTaskAsync(tasks, 1, level, &callback, 1), S_OK);
    EXPECT_TRUE(platform::RunUntil([&] { return !callback.results.empty(); }, kLoadPumpTimeoutMs));
    EXPECT_EQ(callback.results, std::vector<HRESULT>{S_OK});
    loaded_ = basic;
    return static_cast<Task*>(basic->GetMain());
  }

  // Time stamps count from the system time, which must not be 0.
  platform::ManualClock clock_{100000, 1'700'000'000'000};
  platform::ScopedClock installedClock_{clock_};
  BrevixLibrary engine_;
  std::filesystem::path folder_;
  std::vector<platform::ComPtr<Task>> tasks_;
  platform::ComPtr<QzTessary::CTaskBasic> loaded_;
};

}  // namespace tessary::test
