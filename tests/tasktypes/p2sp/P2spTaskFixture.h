#pragma once

// A P2sp task's world for the tests: a task manager over a real task
// database in the test's folder, the stand-in engine in scripted mode behind
// the engine adapter, and the P2sp type registered with a full object of the
// tests' own type (failure code and forbidden bit as a P2sp one keeps them).

#include <filesystem>
#include <vector>

#include "kernel/engine/AQDLTaskManager.h"
#include "platform/com/BstrHolder.h"
#include "platform/text/Utf8.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tasktypes/p2sp/CP2spTaskType.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {

class P2spTaskFixture : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    p2spTable_ = TableNamed("P2spTask");
    ASSERT_FALSE(p2spTable_.empty());
    QzTessary::AQDLCommandProcessor::Instance();
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
    folder_ = MakeTempDir("p2sp");
    hooks_.makeExtra = &MakeTestExtra;
  }
  void TearDown() override {
    // An engine task holds its task; the last answers go before the world.
    for (auto& task : tasks_) {
      if (task->HasEngineTask()) task->DeleteInEngine();
    }
    tasks_.clear();
    Drain();
    LoadDbFixture::TearDown();
  }

  static HRESULT MakeTestExtra(QzTessary::CP2spTask& task, platform::ComPtr<QzTessary::CTaskExtra>& full) {
    auto* made = new TestTaskExtra;
    full = made;
    task.SetExtra(made);
    return S_OK;
  }

  std::u16string Folder() const { return platform::Utf8ToUtf16(folder_.string()) + u"/"; }

  // A new task of the plain form, kept by the fixture.
  QzTessary::CP2spTask* NewTask(const char16_t* url = u"http://example.invalid/file.bin",
                                const char16_t* name = u"file.bin") {
    platform::BstrHolder urlText(url), folder(Folder().c_str()), nameText(name);
    QzTessary::P2spCreateRequest request{.url = urlText.Get(), .savePath = folder.Get(), .name = nameText.Get()};
    platform::ComPtr<QzTessary::CP2spTask> task;
    EXPECT_EQ(QzTessary::CP2spTask::Create(&taskMgr_, &hooks_, request, task), S_OK);
    tasks_.push_back(task);
    return task.Get();
  }
  static TestTaskExtra& FullOf(QzTessary::CP2spTask* task) { return *static_cast<TestTaskExtra*>(task->CTask::GetExtra()); }
  static uint32_t StatusOf(QzTessary::CP2spTask* task) { return task->CTask::GetBasic()->GetStatusValue(); }

  // The engine task of `task`, started in the engine.
  uint32_t StartInEngine(QzTessary::CP2spTask* task, bool start = true) {
    int32_t handle = QzTessary::CTask::kNoEngineTask;
    EXPECT_EQ(task->PrepareEngineTask(handle), S_OK);
    if (start) QzTessary::AQDL_StartTask(static_cast<uint32_t>(task->GetEngineTaskId()));
    Drain();
    return QzTessary::AQDLTaskManager::Instance().GetHandle(static_cast<uint32_t>(task->GetEngineTaskId()));
  }
  // The task's status detail through its public interfaces.
  static platform::ComPtr<IP2spTaskStatusDetail> DetailOf(QzTessary::CP2spTask* task) {
    platform::ComPtr<ITaskStatusDetail> common;
    platform::ComPtr<IP2spTaskStatusDetail> detail;
    if (SUCCEEDED(static_cast<IP2spTask*>(task)->GetStatusDetail(common.Out()))) {
      common->QueryInterface(IID_IP2spTaskStatusDetail, detail.OutVoid());
    }
    return detail;
  }
  // One poll of the task and its answer.
  void Poll(QzTessary::CP2spTask* task) {
    task->QueryEngineInfo(TRUE);
    Drain();
  }

  // Time stamps count from the system time, which must not be 0.
  platform::ManualClock clock_{100000, 1'700'000'000'000};
  platform::ScopedClock installedClock_{clock_};
  BrevixLibrary engine_;
  std::filesystem::path folder_;
  std::string p2spTable_;
  QzTessary::P2spTaskHooks hooks_;
  std::vector<platform::ComPtr<QzTessary::CP2spTask>> tasks_;
};

}  // namespace tessary::test
