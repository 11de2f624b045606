#pragma once

// The world a task-model test runs in: a manual clock, a command manager
// whose serial commands a recording processor takes, a task manager with a
// recording property-command maker, and one task record with an id.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {

class TaskTestFixture : public testing::Test {
 protected:
  static constexpr uint64_t kTaskId = 42;

  void SetUp() override {
    auto processor = std::make_unique<RecordingProcessor>(&commandMgr_);
    processor_ = processor.get();
    ASSERT_TRUE(commandMgr_.AddProcessor(processor));
    // Posts reach the processors of a started manager only.
    ASSERT_TRUE(commandMgr_.Start());
    driver_.commandMgr = &commandMgr_;
    driver_.categoryMgr = &categoryMgr_;
    taskMgr_.SetDriver(&driver_);
    taskMgr_.SetPropertyCommandMaker(&maker_);
    QzTessary::CTaskBasic::SetTaskMgr(&taskMgr_);
    ASSERT_EQ(QzTessary::CTaskBasic::Create(basic_), S_OK);
    basic_->SetTaskId(kTaskId);
  }
  void TearDown() override {
    basic_.Reset();
    QzTessary::CTaskBasic::SetTaskMgr(nullptr);
    if (commandMgr_.GetStopEvent() != nullptr) commandMgr_.Stop();
  }

  // For tests whose commands complete through the notify window (timers).
  void StartCommandManager() {
    ASSERT_TRUE(commandDriver_.window.Create());
    commandDriver_.manager = &commandMgr_;
  }
  void StopCommandManager() {
    commandMgr_.Stop();
    commandDriver_.manager = nullptr;
    commandDriver_.window.Destroy();
  }

  const std::vector<MadeCommand>& Posted() const { return processor_->posted; }

  platform::ManualClock clock_{1000};
  platform::ScopedClock installed_{clock_};
  TestCommandMgrDriver commandDriver_;
  QzGlobal::CCommandMgr commandMgr_{&commandDriver_};
  RecordingProcessor* processor_ = nullptr;  // owned by the command manager
  RecordingMaker maker_;
  platform::ComObject<QzTessary::CCategoryMgr> categoryMgr_;
  TestTaskMgrDriver driver_;
  platform::ComObject<QzTessary::CTaskMgr> taskMgr_;
  platform::ComPtr<QzTessary::CTaskBasic> basic_;
};

}  // namespace tessary::test
