// One start-scheduler pass over a scripted view, against the injected
// clock: limits, stall rotation, free-from-schedule and finishing tasks,
// the unlimited case and the 32-bit tick wrap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/scheduler/CStartScheduler.h"
#include "category/scheduler/IScheduleView.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "task/TaskStatus.h"

namespace tessary::test {
namespace {

using QzTessary::ScheduleTaskState;

// As a running limit, all ones means no limit: the row that passes it expects both waiting tasks
// to start although two already run.
constexpr uint32_t kAll = ~uint32_t{0};

struct FakeTask {
  std::string name;
  ScheduleTaskState state;
};

// A view over named tasks that logs what the pass does to them; a requeue
// keeps the engine task and a start makes the task pending, as the task
// model does.
class ScriptedView final : public QzTessary::IScheduleView {
 public:
  // The view owns its tasks, so a pass changes neither the case table nor a later row.
  explicit ScriptedView(std::vector<FakeTask> tasks) : tasks_(std::move(tasks)) {}

  size_t GetTaskCount() override { return tasks_.size(); }
  ScheduleTaskState GetTaskState(size_t index) override { return tasks_.at(index).state; }
  void SetLastProgressTick(size_t index, uint32_t tick) override { tasks_.at(index).state.lastProgressTick = tick; }
  void Requeue(size_t index, uint32_t stopReason) override {
    FakeTask& task = tasks_.at(index);
    // A requeue of a task that is not running changes and logs nothing, so a stop entry in the log
    // proves the task was running until then.
    if (task.state.status != QzTessary::TS_Started) return;
    task.state.status = QzTessary::TS_StartWaiting;
    task.state.waitingWithEngineTask = true;
    // A reason other than these two logs " ?", which no expected log contains, so a wrong reason
    // fails the row.
    log.push_back(task.name + (stopReason == QzTessary::TSR_TaskLimit ? " tasklimit"
                               : stopReason == QzTessary::TSR_LowSpeed ? " lowspeed"
                                                                        : " ?"));
  }
  void Start(size_t index) override {
    FakeTask& task = tasks_.at(index);
    task.state.status = QzTessary::TS_StartPending;
    log.push_back(task.name + " start");
  }
  // Indexes are positions before the move. Both groups keep their view order, whatever order the
  // indexes come in: moving 0 and 1 in ABCD gives CDAB. Positions change at once, so a start after
  // the rotation has to use the new ones; C in ABC goes from 2 to 1 once A has moved.
  void MoveToEnd(std::span<const uint32_t> indexes) override {
    std::vector<FakeTask> kept;
    std::vector<FakeTask> moved;
    for (size_t i = 0; i < tasks_.size(); ++i) {
      bool rotate = std::find(indexes.begin(), indexes.end(), i) != indexes.end();
      (rotate ? moved : kept).push_back(tasks_[i]);
    }
    std::string text = "rotate";
    for (const FakeTask& task : moved) text += " " + task.name;
    log.push_back(text);
    kept.insert(kept.end(), moved.begin(), moved.end());
    tasks_ = std::move(kept);
  }

  std::string Order() const {
    std::string order;
    for (const FakeTask& task : tasks_) order += task.name;
    return order;
  }
  // Looks up by name because a rotation changes positions; an unknown name gives 0.
  uint32_t TickOf(const std::string& name) const {
    for (const FakeTask& task : tasks_) {
      if (task.name == name) return task.state.lastProgressTick;
    }
    return 0;
  }

  // Requeues, starts and rotations in call order. Tick updates are not logged, so an empty log
  // does not mean that no tick changed.
  std::vector<std::string> log;

 private:
  std::vector<FakeTask> tasks_;
};

// Task builders; the clock stands at kNow, a stalled task last moved 61 s
// earlier and the stall time is 60 s.
constexpr ULONGLONG kNow = 1'000'000;
constexpr uint32_t kStall = 60;
// 999,000, one second before the clock, well inside the stall time.
constexpr uint32_t kFresh = static_cast<uint32_t>(kNow - 1'000);
constexpr uint32_t kOld = static_cast<uint32_t>(kNow - 61'000);

// The values are positional, so they must follow the field order of ScheduleTaskState; swapping
// two of its bool fields would still compile and change what the builders mean.
FakeTask Started(const char* name, uint32_t tick = kFresh) {
  return {name, {QzTessary::TS_Started, false, false, true, false, tick}};
}
FakeTask Waiting(const char* name) { return {name, {QzTessary::TS_StartWaiting, false, false, false, false, 0}}; }
FakeTask Pending(const char* name) { return {name, {QzTessary::TS_StartPending, false, false, true, false, 0}}; }
// This and the next two builders take the task by value, set one flag on the copy and return it
// through the comma operator, so they can wrap another builder, as in Free(Started("F", kOld)).
FakeTask Free(FakeTask task) { return task.state.freeFromSchedule = true, task; }
FakeTask Complete(FakeTask task) { return task.state.completeSized = true, task; }
FakeTask WithEngine(FakeTask task) { return task.state.waitingWithEngineTask = true, task; }

// Each row gets one pass over a new view. The log checks which actions happen and in what order,
// and the final names check the rotation.
TEST(CStartSchedulerTest, OnePassKeepsEachViewAtItsLimitInViewOrder) {
  struct Case {
    const char* label;  // the fault the row guards against
    std::vector<FakeTask> tasks;
    uint32_t maxRunning;
    uint32_t stallSeconds;
    std::vector<std::string> log;
    std::string order;
  };
  // Two rows worked out. With a pending start, P and A fill the two slots, so B goes back and W
  // stays waiting. With the huge stall time, 4,294,968 s is 4,294,968,000 ms, which cut to 32 bits
  // would leave 704 ms; A, idle for 61 s, would then count as stalled and lose its slot to C.
  const Case cases[] = {
      {"running tasks beyond the limit go back to waiting, and nothing starts",
       {Started("A"), Started("B"), Started("C"), Waiting("D")}, 2, kStall, {"C tasklimit"}, "ABCD"},
      {"a stalled task gives its slot to a waiting one and moves to the end",
       {Started("A", kOld), Started("B"), Waiting("C")}, 2, kStall, {"A lowspeed", "rotate A", "C start"}, "BCA"},
      {"a stalled task with nobody to replace it keeps running",
       {Started("A", kOld), Started("B")}, 2, kStall, {}, "AB"},
      {"a task free from scheduling is never stopped or counted, and starts past the limit",
       {Free(Started("F", kOld)), Started("A"), Started("B"), Free(Waiting("G")), Waiting("C")}, 2, kStall,
       {"G start"}, "FABGC"},
      {"a finishing task neither counts nor is stopped for the limit",
       {Complete(Started("A")), Started("B"), Started("C"), Waiting("D")}, 2, kStall, {}, "ABCD"},
      {"a finishing task past the limit is not sent back to waiting",
       {Started("A"), Started("B"), Complete(Started("C")), Waiting("D")}, 2, kStall, {}, "ABCD"},
      {"no limit: nothing is requeued and every waiting task starts",
       {Started("A"), Started("B"), Waiting("C"), Waiting("D")}, kAll, kStall, {"C start", "D start"}, "ABCD"},
      {"a pending start before the first running task counts toward the limit",
       {Waiting("W"), Pending("P"), Started("A"), Started("B")}, 2, kStall, {"B tasklimit"}, "WPAB"},
      {"a requeued task still holding its engine task is not started again",
       {Started("A"), WithEngine(Waiting("R")), Waiting("C")}, 2, kStall, {"C start"}, "ARC"},
      {"a stall time past 4,294,967 s must not wrap into seconds",
       {Started("A", kOld), Started("B"), Waiting("C")}, 2, 4'294'968, {}, "ABC"},
      {"two stalled tasks rotate in their order while two replacements wait",
       {Started("A", kOld), Started("B", kOld), Waiting("C"), Waiting("D")}, 2, kStall,
       {"A lowspeed", "B lowspeed", "rotate A B", "C start", "D start"}, "CDAB"},
  };
  // RunPass takes no time argument, so the clock has to be installed before the first pass and
  // stay installed through the last.
  platform::ManualClock clock(kNow);
  platform::ScopedClock installed(clock);
  for (const Case& c : cases) {
    ScriptedView view(c.tasks);
    QzTessary::CStartScheduler::RunPass(view, c.maxRunning, c.stallSeconds);
    EXPECT_EQ(view.log, c.log) << c.label;
    EXPECT_EQ(view.Order(), c.order) << c.label;
  }
  // The empty log also rules out a rotation without indexes, which would still log "rotate".
  ScriptedView empty({});
  QzTessary::CStartScheduler::RunPass(empty, 2, kStall);
  EXPECT_TRUE(empty.log.empty()) << "an empty view";
}

TEST(CStartSchedulerTest, AKeptStalledTaskGetsAFreshTickAndStallsAreMeasuredAcrossTheTickWrap) {
  // The 32-bit tick wraps 10 s after the stalled task last moved.
  const ULONGLONG wrap = ULONGLONG{1} << 32;
  // The low 32 bits of this time are 51,000, the tick that both kept tasks must end up with.
  platform::ManualClock clock(wrap + 51'000);
  platform::ScopedClock installed(clock);
  const uint32_t beforeWrap = static_cast<uint32_t>(wrap - 10'000);
  // A has been idle for 10,000 + 51,000 = 61,000 ms and is stalled; B, at 56,000 ms, is not.
  // Nobody waits for a slot, so both keep running, yet B's tick is renewed too because it comes
  // after the stalled A.
  ScriptedView kept({Started("A", beforeWrap), Started("B", beforeWrap + 5'000)});
  QzTessary::CStartScheduler::RunPass(kept, 2, kStall);
  EXPECT_TRUE(kept.log.empty());
  EXPECT_EQ(kept.TickOf("A"), 51'000u) << "a kept stalled task must not be seen as stalled again at once";
  EXPECT_EQ(kept.TickOf("B"), 51'000u) << "every running task after the first stall gets a fresh tick";

  // B's tick wraps in unsigned arithmetic to 10,000, which makes it 41,000 ms old. Only A gives up
  // its slot, and C takes it.
  ScriptedView rotated({Started("A", beforeWrap), Started("B", beforeWrap + 20'000), Waiting("C")});
  QzTessary::CStartScheduler::RunPass(rotated, 2, kStall);
  EXPECT_EQ(rotated.log, (std::vector<std::string>{"A lowspeed", "rotate A", "C start"}))
      << "61 s across the wrap is a stall, 41 s is not";
}

}  // namespace
}  // namespace tessary::test
