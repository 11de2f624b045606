// The scheduling rules of a running group, as the table in their header
// states them: which queued sub-task starts, which is put back and why, and
// how the smart move rotates stalled sub-tasks behind waiting ones.

#include <gtest/gtest.h>

#include "task/TaskStatus.h"
#include "tasktypes/group/GroupScheduleRules.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr uint32_t kNow = 1'000'000;
constexpr uint32_t kTimeoutSeconds = 120;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

// Queue members by kind.
ScheduleMember Waiting() { return {.status = TS_StartWaiting, .loaded = true}; }
ScheduleMember WaitingWithEngine() { return {.status = TS_StartWaiting, .loaded = true, .hasEngineTask = true}; }
ScheduleMember Pending() { return {.status = TS_StartPending, .loaded = true, .hasEngineTask = true}; }
ScheduleMember Running(uint32_t quietMs = 0) {
  return {.status = TS_Started, .loaded = true, .hasEngineTask = true, .lastReceiveChangeTick = kNow - quietMs};
}
ScheduleMember Stalled() { return Running(kTimeoutSeconds * 1000 + 1); }
ScheduleMember Complete() {
  ScheduleMember m = Running();
  m.complete = true;
  return m;
}
ScheduleMember Stopped() { return {.status = TS_Stopped, .loaded = true}; }

ScheduleStep Start(size_t i) { return {i, ScheduleAction::kStart}; }
ScheduleStep ForLimit(size_t i) { return {i, ScheduleAction::kRequeueForLimit}; }
ScheduleStep ForLowSpeed(size_t i) { return {i, ScheduleAction::kRequeueForLowSpeed}; }

struct Row {
  const char* label;
  std::vector<ScheduleMember> queue;
  uint32_t limit;
  std::vector<ScheduleStep> steps;
  std::vector<size_t> order;  // empty: unchanged
};

// Guards the in-order pass: starts only from the front within the limit,
// counts members that already hold a slot, and sends running members
// behind the limit back with the limit as the reason.
TEST(GroupScheduleRulesTest, InOrderPass) {
  const Row rows[] = {
      {"limit 2 of three waiting: the first two start", {Waiting(), Waiting(), Waiting()}, 2, {Start(0), Start(1)}, {}},
      {"a running third member is put back for the limit",
       {Waiting(), Waiting(), Running()},
       2,
       {Start(0), Start(1), ForLimit(2)},
       {}},
      {"members holding a slot count against the limit",
       {Pending(), WaitingWithEngine(), Waiting()},
       2,
       {},
       {}},
      {"stopped members are passed over", {Stopped(), Waiting(), Waiting()}, 1, {Start(1)}, {}},
      {"no limit starts every waiting member", {Waiting(), Running(), Waiting()}, kNoLimit, {Start(0), Start(2)}, {}},
      {"a complete running member still counts in order", {Complete(), Running()}, 1, {ForLimit(1)}, {}},
      {"limit 0 puts every running member back", {Running(), Waiting()}, 0, {ForLimit(0)}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const SchedulePlan plan = PlanInOrder(row.queue, row.limit);
    EXPECT_EQ(plan.steps, row.steps);
    EXPECT_TRUE(plan.order.empty());
  }
}

// Guards the smart move: a stalled member gives its slot to a waiting one
// and moves behind it; without candidates it keeps running; complete
// members hold no slot; no limit never puts anyone back for the limit.
TEST(GroupScheduleRulesTest, SmartMovePass) {
  const Row rows[] = {
      {"stalled A before waiting B, limit 1: A moves behind B and B starts",
       {Stalled(), Waiting()},
       1,
       {ForLowSpeed(0), Start(1)},
       {1, 0}},
      {"without a waiting member the stalled one keeps running", {Stalled(), Stopped()}, 1, {}, {}},
      {"a healthy running member is counted and keeps its slot", {Running(1000), Waiting()}, 1, {}, {}},
      {"beyond the limit a running member is put back", {Running(), Running()}, 1, {ForLimit(1)}, {}},
      {"a complete member holds no slot and is not put back", {Complete(), Waiting()}, 1, {Start(1)}, {}},
      {"no limit puts nobody back for the limit", {Running(), Running(), Running(), Waiting()}, kNoLimit, {Start(3)}, {}},
      {"no limit never finds enough candidates: the stalled member stays",
       {Stalled(), Waiting()},
       kNoLimit,
       {Start(1)},
       {}},
      {"two stalled members share the candidates behind them",
       {Stalled(), Stalled(), Waiting(), Waiting()},
       1,
       {ForLowSpeed(0), ForLowSpeed(1), Start(2)},
       {2, 3, 0, 1}},
      {"a pending member counts as active", {Pending(), Waiting()}, 1, {}, {}},
      {"the walk begins at the first running member", {Waiting(), Running(), Waiting()}, 2, {Start(0)}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const SchedulePlan plan = PlanSmartMove(row.queue, row.limit, kTimeoutSeconds, kNow);
    EXPECT_EQ(plan.steps, row.steps);
    EXPECT_EQ(plan.order, row.order);
  }
}

// Guards the stall test against a 32-bit tick that wrapped and a timeout
// whose milliseconds do not fit in 32 bits.
TEST(GroupScheduleRulesTest, StallTestSurvivesTickWrapAndLargeTimeouts) {
  const uint32_t now = 5000;  // the tick wrapped 10 seconds ago
  ScheduleMember recent = Running();
  recent.lastReceiveChangeTick = 0xFFFFFFFF - 5000;
  const std::vector<ScheduleMember> queue = {recent, Waiting()};
  EXPECT_EQ(PlanSmartMove(queue, 1, 120, now).steps, std::vector<ScheduleStep>{});

  ScheduleMember quiet = Running();
  quiet.lastReceiveChangeTick = now - 3'000'000;  // 50 minutes
  const std::vector<ScheduleMember> longTimeout = {quiet, Waiting()};
  // 4,294,968 s is 704 ms once wrapped to 32-bit milliseconds: the member
  // would look stalled.
  EXPECT_EQ(PlanSmartMove(longTimeout, 1, 4'294'968, now).steps, std::vector<ScheduleStep>{});
  EXPECT_EQ(PlanSmartMove(longTimeout, 1, 60, now).steps, (std::vector<ScheduleStep>{ForLowSpeed(0), Start(1)}));
}

}  // namespace
}  // namespace tessary::test
