#pragma once

// A P2sp task's world for the tests: a task manager over a real task
// database in the test's folder, the stand-in engine in scripted mode behind
// the engine adapter, and the P2sp type registered with a full object of the
// tests' own type (failure code and forbidden bit as a P2sp one keeps them).

#include "platform/com/BstrHolder.h"
#include "tasktypes/p2sp/CP2spTask.h"
#include "tasktypes/p2sp/CP2spTaskRowReader.h"
#include "tasktypes/p2sp/CP2spTaskType.h"
#include "tasktypes/p2sp/CP2spTaskTypeCreator.h"
#include "tests/tasktypes/SingleFileTaskWorld.h"

namespace tessary::test {

class P2spTaskFixture : public SingleFileTaskWorld<QzTessary::CP2spTask> {
 protected:
  void SetUp() override {
    SingleFileTaskWorld::SetUp();
    p2spTable_ = TableNamed("P2spTask");
    ASSERT_FALSE(p2spTable_.empty());
    hooks_.makeExtra = &MakeTestExtra;
  }

  static HRESULT MakeTestExtra(QzTessary::CP2spTask& task, platform::ComPtr<QzTessary::CTaskExtra>& full) {
    auto* made = new TestTaskExtra;
    full = made;
    task.SetExtra(made);
    return S_OK;
  }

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
  // The task's status detail through its public interfaces.
  static platform::ComPtr<IP2spTaskStatusDetail> DetailOf(QzTessary::CP2spTask* task) {
    platform::ComPtr<ITaskStatusDetail> common;
    platform::ComPtr<IP2spTaskStatusDetail> detail;
    if (SUCCEEDED(static_cast<IP2spTask*>(task)->GetStatusDetail(common.Out()))) {
      common->QueryInterface(IID_IP2spTaskStatusDetail, detail.OutVoid());
    }
    return detail;
  }

  std::string p2spTable_;
  QzTessary::P2spTaskHooks hooks_;
};

// The same with the P2sp type registered in the task manager, so tasks are
// made through its create entries and loaded back from their rows.
class P2spManagedTaskFixture : public P2spTaskFixture {
 protected:
  void SetUp() override {
    P2spTaskFixture::SetUp();
    taskMgr_.SetTypeCreator(QzTessary::TT_P2sp, &creator_);
    taskMgr_.SetRowReader(QzTessary::TT_P2sp, &reader_);
  }
  void TearDown() override {
    taskMgr_.SetTypeCreator(QzTessary::TT_P2sp, nullptr);
    taskMgr_.SetRowReader(QzTessary::TT_P2sp, nullptr);
    P2spTaskFixture::TearDown();
  }

  QzTessary::CP2spTaskTypeCreator creator_{taskMgr_, hooks_};
  QzTessary::CP2spTaskRowReader reader_{taskMgr_, hooks_};
};

}  // namespace tessary::test
