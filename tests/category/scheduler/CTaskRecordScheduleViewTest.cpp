// The schedule view over task records: what a pass reads of each record and
// main object, and that its actions reach them.

#include <gtest/gtest.h>

#include <vector>

#include "category/scheduler/CTaskRecordScheduleView.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskBasic;
using QzTessary::ScheduleTaskState;

// Keeps the records alive for the whole test and detaches their main objects in TearDown, before
// the fixture's own members are destroyed.
class CTaskRecordScheduleViewTest : public ::testing::Test {
 protected:
  // Ids count from 1, as the new entry is already in the vector. The returned pointer is borrowed
  // from tasks_ and stays valid when the vector grows, since only the ComPtrs move. A null main
  // leaves the record without a main object.
  CTaskBasic* Add(uint32_t status, TestTask* main) {
    platform::ComPtr<CTaskBasic>& task = tasks_.emplace_back();
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    task->SetTaskId(tasks_.size());
    task->SetStatusField(status);
    if (main != nullptr) task->SetMain(main);
    return task.Get();
  }
  void TearDown() override {
    for (auto& task : tasks_) task->SetMain(nullptr);
  }

  std::vector<platform::ComPtr<CTaskBasic>> tasks_;
};

// Reads four records, one for each kind of state, then acts on the first and checks where each
// action lands.
TEST_F(CTaskRecordScheduleViewTest, ReadsRecordsAndMainObjectsInOrderAndActsOnThem) {
  auto* stalled = new TestTask;
  stalled->data.ResourceSize = 100;
  stalled->data.TotalReceiveValidSize = 50;
  stalled->SetProgressTick(1234);
  auto* finishing = new TestTask;
  finishing->data.ResourceSize = 100;
  // All 100 of 100 received makes the task completeSized; the 50 of 100 above does not.
  finishing->data.TotalReceiveValidSize = 100;
  auto* requeued = new TestTask;
  // An engine task id on a record in TS_StartWaiting is what the view must report as
  // waitingWithEngineTask.
  requeued->SetEngineTaskId(9);
  CTaskBasic* a = Add(QzTessary::TS_Started, stalled);
  Add(QzTessary::TS_Started, finishing);
  Add(QzTessary::TS_StartWaiting, requeued);
  CTaskBasic* free = Add(QzTessary::TS_StartWaiting, nullptr);
  ASSERT_EQ(free->SetFreeFromSchedule(TRUE), S_OK);

  std::vector<uint32_t> moved;
  // The callbacks capture by reference, so tasks_ and moved must outlive the view. The last one
  // copies the indexes out of the span and leaves tasks_ in place, so index 0 still means the
  // first record afterwards.
  QzTessary::CTaskRecordScheduleView view(
      [&] { return tasks_.size(); }, [&](size_t index) { return tasks_.at(index).Get(); },
      [&](std::span<const uint32_t> indexes) { moved.assign(indexes.begin(), indexes.end()); });
  ASSERT_EQ(view.GetTaskCount(), 4u);

  struct Expected {
    const char* label;
    uint32_t status;
    bool freeFromSchedule, waitingWithEngineTask, hasMain, completeSized;
    uint32_t tick;
  };
  // In the order of the Add calls, since rows are matched to records by index.
  const Expected expected[] = {
      {"running, half received", QzTessary::TS_Started, false, false, true, false, 1234},
      {"received all of a known size: finishing", QzTessary::TS_Started, false, false, true, true, 0},
      {"waiting with its engine task", QzTessary::TS_StartWaiting, false, true, true, false, 0},
      {"free from scheduling, no main object", QzTessary::TS_StartWaiting, true, false, false, false, 0},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ScheduleTaskState state = view.GetTaskState(i);
    const Expected& e = expected[i];
    EXPECT_EQ(state.status, e.status) << e.label;
    EXPECT_EQ(state.freeFromSchedule, e.freeFromSchedule) << e.label;
    EXPECT_EQ(state.waitingWithEngineTask, e.waitingWithEngineTask) << e.label;
    EXPECT_EQ(state.hasMain, e.hasMain) << e.label;
    EXPECT_EQ(state.completeSized, e.completeSized) << e.label;
    EXPECT_EQ(state.lastProgressTick, e.tick) << e.label;
  }

  // Read back from the main object, not through the view, to prove that the write reached it.
  view.SetLastProgressTick(0, 777);
  EXPECT_EQ(stalled->GetProgressTick(), 777u);
  // One requeue lands in two places: the status changes on the record, the reason arrives at the
  // main object.
  view.Requeue(0, QzTessary::TSR_LowSpeed);
  EXPECT_EQ(a->GetStatusValue(), static_cast<uint32_t>(QzTessary::TS_StartWaiting));
  EXPECT_EQ(stalled->stopReason, static_cast<uint32_t>(QzTessary::TSR_LowSpeed));
  const uint32_t rotate[] = {0};
  view.MoveToEnd(rotate);
  EXPECT_EQ(moved, (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace tessary::test
