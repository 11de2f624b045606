#pragma once

// An Emule task's world for the tests: a task manager over a real task
// database in the test's folder, the stand-in engine in scripted mode behind
// the engine adapter, the link-parsing stand-in of the module folder, and
// the Emule type registered with the task manager.

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "kernel/engine/AQDLTaskManager.h"
#include "platform/com/BstrHolder.h"
#include "platform/text/Utf8.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tasktypes/emule/CEmuleTask.h"
#include "tasktypes/emule/CEmuleTaskExtra.h"
#include "tasktypes/emule/CEmuleTaskType.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {

// A link the stand-in parser and engine both read: 1 MiB, a fixed hash.
inline constexpr char16_t kEd2kLink[] = u"ed2k://|file|movie.avi|1048576|00112233445566778899AABBCCDDEEFF|/";
inline constexpr uint64_t kEd2kSize = 1048576;

class EmuleTaskFixture : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    emuleTable_ = TableNamed("EmuleTask");
    ASSERT_FALSE(emuleTable_.empty());
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
    QzTessary::AQDLCommandProcessor::Instance();
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    QzTessary::AQDL_StartWorker();
    ASSERT_EQ(InitEngine(), 0);
    folder_ = MakeTempDir("emule");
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

  std::u16string Folder() const { return platform::Utf8ToUtf16(folder_.string()) + u"/"; }

  // A new task through the type's creation entry, kept by the fixture; null
  // when the creation failed (`result` says why).
  QzTessary::CEmuleTask* NewTask(const char16_t* link = kEd2kLink, const char16_t* name = u"",
                                 HRESULT* result = nullptr) {
    platform::BstrHolder linkText(link), folder(Folder().c_str()), nameText(name), empty(u"");
    QzTessary::EmuleCreateRequest request{
        .ed2kLink = linkText.Get(), .savePath = folder.Get(), .name = nameText.Get(), .description = empty.Get()};
    platform::ComPtr<QzTessary::CEmuleTask> task;
    HRESULT created = QzTessary::CEmuleTask::Create(&taskMgr_, request, u"", task);
    if (result != nullptr) *result = created;
    if (FAILED(created)) return nullptr;
    tasks_.push_back(task);
    return task.Get();
  }
  static QzTessary::CEmuleTaskExtra& FullOf(QzTessary::CEmuleTask* task) {
    return *static_cast<QzTessary::CEmuleTaskExtra*>(task->CTask::GetExtra());
  }
  static uint32_t StatusOf(QzTessary::CEmuleTask* task) { return task->CTask::GetBasic()->GetStatusValue(); }

  // The engine task of `task`, started in the engine; its engine handle.
  uint32_t StartInEngine(QzTessary::CEmuleTask* task, bool start = true) {
    int32_t handle = QzTessary::CTask::kNoEngineTask;
    EXPECT_EQ(task->PrepareEngineTask(handle), S_OK);
    if (start) QzTessary::AQDL_StartTask(static_cast<uint32_t>(task->GetEngineTaskId()));
    Drain();
    return QzTessary::AQDLTaskManager::Instance().GetHandle(static_cast<uint32_t>(task->GetEngineTaskId()));
  }
  // One poll of the task and its answer.
  void Poll(QzTessary::CEmuleTask* task) {
    task->QueryEngineInfo(TRUE);
    Drain();
  }

  // Time stamps count from the system time, which must not be 0.
  platform::ManualClock clock_{100000, 1'700'000'000'000};
  platform::ScopedClock installedClock_{clock_};
  BrevixLibrary engine_;
  std::filesystem::path folder_;
  std::string emuleTable_;
  QzTessary::CEmuleTaskType type_{taskMgr_};
  std::vector<platform::ComPtr<QzTessary::CEmuleTask>> tasks_;
};

}  // namespace tessary::test
