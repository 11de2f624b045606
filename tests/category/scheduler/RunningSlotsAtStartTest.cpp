// The running limit an ordinary start meets: the schedule of the task's
// category, else the manager's own schedule when its view shows the task;
// and the scheduler's own starts, which have counted the slots already.

#include <array>
#include <string>
#include <vector>

#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tessary/ResultCodes.h"
#include "tests/category/CategoryTaskFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/task/start/EngineTestTask.h"
#include "tests/task/start/RecordingCallback.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
using QzTessary::CTaskBasic;
constexpr ULONG kNever = ~ULONG{0};

class RunningSlotsAtStartTest : public CategoryTaskRowsTest {
 protected:
  void SetUp() override {
    CategoryTaskRowsTest::SetUp();
    savePath_ = std::u16string(MakeTempDir("running-slots").u16string()) + u"/";
  }
  // The waits for the starts end once their tasks are no longer pending.
  void TearDown() override {
    for (CTaskBasic* task : tasks_) {
      task->SetStatusField(QzTessary::TS_Stopped);
      if (task->GetMain()->HasEngineTask()) task->GetMain()->DeleteInEngine();
      task->SetMain(nullptr);
    }
    CategoryTaskRowsTest::TearDown();
  }
  // A category with a normal view, scheduled with `limit` when it is not
  // kNever.
  CCategory* Category(ULONG limit) {
    CCategory* category = Create(Root());
    ICategoryView* normal = nullptr;
    EXPECT_EQ(category->CreateView(QzTessary::CVT_Normal, kNever, nullptr, nullptr, &normal), S_OK);
    if (normal != nullptr) normal->Release();
    if (limit != kNever) {
      EXPECT_EQ(category->SetScheduleStrategy(QzTessary::CVT_Normal, limit, kNever), S_OK);
    }
    return category;
  }
  // A task at its full level in `category` with `status`.
  CTaskBasic* TaskIn(CCategory* category, uint32_t status) {
    CTaskBasic* task = AddTask(nextId_++);
    EngineTestTask* main = EngineTestTask::LoadInto(task, status, savePath_);
    if (status == QzTessary::TS_Started) main->AttachEngineTask(kEngineId);
    ITaskBasic* face = task;
    EXPECT_EQ(category->InsertTask(&face, 1), S_OK);
    tasks_.push_back(task);
    return task;
  }
  static int EngineCreates(CTaskBasic* task) { return static_cast<EngineTestTask*>(task->GetMain())->engineCreates; }

  std::u16string savePath_;
  // Outlive the waits, which hold them until the manager stops.
  std::array<RecordingCallback, 6> callbacks_;
  uint64_t nextId_ = 60;
  std::vector<CTaskBasic*> tasks_;
};

// Guards the start that ignored the category's limit: with a limit of two,
// six starts ran six engine tasks and all reported S_OK until the
// scheduler's pass pulled four back.
TEST_F(RunningSlotsAtStartTest, StartsOverTheCategorysLimitWaitWithoutAnEngineTask) {
  CCategory* category = Category(2);
  std::string statuses;
  for (RecordingCallback& callback : callbacks_) {
    CTaskBasic* task = TaskIn(category, QzTessary::TS_Stopped);
    EXPECT_EQ(task->Start(FALSE, &callback, kCookie), S_FALSE);
    const bool waits = task->GetStatusValue() == QzTessary::TS_StartWaiting;
    statuses += waits ? 'W' : 'R';
    EXPECT_EQ(EngineCreates(task), waits ? 0 : 1);
    EXPECT_EQ(callback.results, waits ? std::vector<HRESULT>{KRN_E_TASK_WAITING} : std::vector<HRESULT>{});
  }
  EXPECT_EQ(statuses, "RRWWWW");
}

// Which start is held to which limit, with the one slot of each schedule
// taken by a running task.
TEST_F(RunningSlotsAtStartTest, TheLimitHoldsOrdinaryStartsOfTheScheduleThatShowsTheTask) {
  enum Where { kScheduled, kUnscheduledWithManagerLimit, kUnscheduled };
  struct Row {
    const char* label;
    Where where;
    BOOL force;
    uint16_t flag;
    uint32_t after;
  } rows[] = {
      {"ordinary, in a full category", kScheduled, FALSE, 0, QzTessary::TS_StartWaiting},
      {"forced", kScheduled, TRUE, 0, QzTessary::TS_StartPending},
      {"background", kScheduled, FALSE, CTaskBasic::kBackground, QzTessary::TS_StartPending},
      {"free from schedule", kScheduled, FALSE, CTaskBasic::kFreeFromSchedule, QzTessary::TS_StartPending},
      {"unscheduled category, the manager's full schedule", kUnscheduledWithManagerLimit, FALSE, 0,
       QzTessary::TS_StartWaiting},
      {"no schedule at all", kUnscheduled, FALSE, 0, QzTessary::TS_StartPending},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CCategory* category = Category(row.where == kScheduled ? 1 : kNever);
    ASSERT_EQ(categories_->SetAggregateScheduleStrategy(
                  QzTessary::CVT_Normal, row.where == kUnscheduledWithManagerLimit ? 1 : kNever, kNever),
              S_OK);
    TaskIn(category, QzTessary::TS_Started);
    CTaskBasic* task = TaskIn(category, QzTessary::TS_Stopped);
    if (row.flag == CTaskBasic::kBackground) task->SetBackgroundFlag(TRUE);
    if (row.flag == CTaskBasic::kFreeFromSchedule) task->SetFreeFromSchedule(TRUE);
    EXPECT_EQ(task->Start(row.force, nullptr, 0), S_FALSE);
    EXPECT_EQ(task->GetStatusValue(), row.after);
    // Out of the way of the next row's counts.
    for (CTaskBasic* each : tasks_) each->SetFreeFromSchedule(TRUE);
  }
}

// Guards the scheduler's rotation against the start's own count: the
// stalled task it puts back keeps its engine task (and a slot in that
// count), yet the waiting task it gives the slot to runs.
TEST_F(RunningSlotsAtStartTest, TheSchedulersStartOfAReplacementRuns) {
  platform::ManualClock clock(100'000);
  platform::ScopedClock installed(clock);
  CCategory* category = Category(kNever);
  ASSERT_EQ(category->SetScheduleStrategy(QzTessary::CVT_Normal, 2, 60), S_OK);
  CTaskBasic* stalled = TaskIn(category, QzTessary::TS_Started);
  stalled->GetMain()->SetProgressTick(10'000);
  CTaskBasic* running = TaskIn(category, QzTessary::TS_Started);
  running->GetMain()->SetProgressTick(100'000);
  CTaskBasic* waiting = TaskIn(category, QzTessary::TS_StartWaiting);

  categories_->RunDownloadSchedule();
  EXPECT_TRUE(stalled->IsWaitingWithEngineTask());
  EXPECT_EQ(running->GetStatusValue(), static_cast<uint32_t>(QzTessary::TS_Started));
  EXPECT_EQ(waiting->GetStatusValue(), static_cast<uint32_t>(QzTessary::TS_StartPending));
  EXPECT_EQ(EngineCreates(waiting), 1);
}

}  // namespace
}  // namespace tessary::test
