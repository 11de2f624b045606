// A group's status from its sub-tasks' statuses, rule by rule, and the
// statuses a waiting or stopping group keeps.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "task/TaskStatus.h"
#include "tasktypes/group/GroupStatusRules.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Runs a table of groups through the two steps that settle a group's status. The sub-tasks of a
// row are added one at a time to a GroupStatusCounts, ComputeGroupStatus derives a status from
// those counts and the group's current status, and AppliedGroupStatus then decides whether the
// group takes that status or keeps the one it has. Both steps are checked per row, so a failure
// shows which of them went wrong.
struct Sub {
  uint32_t status;
  // An unchosen sub-task still matters while it runs, but in the rows below its failed or stopped
  // status is ignored.
  bool chosen;
};

// Guards the order of the rules: pending transitions of the group itself,
// any activity (chosen or not), Stopped before Failed, an empty choice.
TEST(GroupStatusRulesTest, ComputedAndAppliedStatus) {
  struct Row {
    const char* label;
    // The group's status beforehand, an input to both steps.
    uint32_t group;
    std::vector<Sub> subs;
    uint32_t computed;
    // Differs from `computed` where the group holds on to its own status: a stopping group whose
    // sub-task is Started computes TS_Started yet stays TS_StopPending.
    uint32_t applied;
  };
  // Some rows work in pairs. {StartWaiting, Succeeded} computes TS_Started for a started and for a
  // waiting group, but the waiting one keeps TS_StartWaiting. In the stopped-over-failed row the
  // failed sub-task is listed first, so the result cannot come from taking the first status found.
  const Row rows[] = {
      {"a starting group stays starting while a sub-task starts", TS_StartPending,
       {{TS_StartPending, true}, {TS_Started, true}}, TS_StartPending, TS_StartPending},
      {"a stopping group stays stopping while a sub-task stops", TS_StopPending,
       {{TS_StopPending, true}}, TS_StopPending, TS_StopPending},
      {"a stopping group is not stopped while a sub-task runs", TS_StopPending,
       {{TS_Started, true}}, TS_Started, TS_StopPending},
      {"one waiting and the rest succeeded: started", TS_Started,
       {{TS_StartWaiting, true}, {TS_Succeeded, true}}, TS_Started, TS_Started},
      {"a waiting group keeps waiting", TS_StartWaiting,
       {{TS_StartWaiting, true}, {TS_Succeeded, true}}, TS_Started, TS_StartWaiting},
      {"a waiting group keeps waiting while it computes stopped", TS_StartWaiting,
       {{TS_Stopped, true}}, TS_Stopped, TS_StartWaiting},
      {"an unchosen running sub-task keeps the group started", TS_Started,
       {{TS_Started, false}, {TS_Succeeded, true}}, TS_Started, TS_Started},
      {"stopped wins over failed", TS_Started, {{TS_Failed, true}, {TS_Stopped, true}}, TS_Stopped, TS_Stopped},
      {"a chosen stand-by sub-task stops the group", TS_Started, {{TS_StandBy, true}}, TS_Stopped, TS_Stopped},
      {"failed", TS_Started, {{TS_Failed, true}, {TS_Succeeded, true}}, TS_Failed, TS_Failed},
      {"succeeded and seeding are finished", TS_Started, {{TS_Succeeded, true}, {TS_Seeding, true}},
       TS_Succeeded, TS_Succeeded},
      {"unchosen failures do not matter", TS_Started, {{TS_Failed, false}, {TS_Succeeded, true}}, TS_Succeeded,
       TS_Succeeded},
      {"an empty choice with idle sub-tasks is finished", TS_Stopped, {{TS_Stopped, false}}, TS_Succeeded,
       TS_Succeeded},
      {"a chosen status outside the rules is unknown", TS_Stopped, {{TS_Unknown, true}}, TS_Unknown, TS_Unknown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Fresh counts for each row, since Add accumulates and leftovers would alter the next result.
    GroupStatusCounts counts;
    for (const Sub& sub : row.subs) counts.Add(sub.status, sub.chosen);
    const uint32_t computed = ComputeGroupStatus(row.group, counts);
    EXPECT_EQ(computed, row.computed);
    // Takes the status just computed rather than the row's expected one, so the two steps are
    // tested as a chain.
    EXPECT_EQ(AppliedGroupStatus(row.group, computed), row.applied);
  }
}

}  // namespace
}  // namespace tessary::test
