#pragma once

// A magnet task's world for the tests: the Bt task's (task database,
// scripted engine, link parser, a folder of the test's own) with the magnet
// type registered; the magnet tasks a test made give up their engine tasks
// before the world goes.

#include <string>
#include <vector>

#include "platform/com/BstrHolder.h"
#include "tasktypes/magnet/CMagnetTask.h"
#include "tasktypes/magnet/CMagnetTaskType.h"
#include "tests/tasktypes/bt/BtTaskFixture.h"

namespace tessary::test {

class MagnetTaskFixture : public BtTaskFixture {
 protected:
  void TearDown() override {
    for (auto& task : magnets_) {
      if (task->HasEngineTask()) task->DeleteInEngine();
    }
    magnets_.clear();
    BtTaskFixture::TearDown();
  }
  // A new task of `link` saving to Folder(), kept by the fixture.
  HRESULT NewMagnet(const std::u16string& link, QzTessary::CMagnetTask** made) {
    platform::BstrHolder text(link.c_str()), folder(Folder().c_str());
    platform::ComPtr<QzTessary::CMagnetTask> task;
    const HRESULT result =
        QzTessary::CMagnetTask::Create(&taskMgr_, QzTessary::MagnetCreateRequest{text.Get(), folder.Get()}, task);
    if (task) magnets_.push_back(task);
    *made = task.Get();
    return result;
  }
  static uint32_t StatusOf(QzTessary::CMagnetTask* task) { return task->QzTessary::CTask::GetBasic()->GetStatusValue(); }
  int64_t Calls(const char* entry) { return engine_.Control(kBrevixCallCount, 0, 0, entry); }

  QzTessary::CMagnetTaskType type_{taskMgr_};
  std::vector<platform::ComPtr<QzTessary::CMagnetTask>> magnets_;
};

}  // namespace tessary::test
