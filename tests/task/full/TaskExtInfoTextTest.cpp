#include "task/TaskExtInfoText.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

using QzTessary::ComposeTaskExtInfo;
using QzTessary::TaskExtInfoParts;

// The text the engine files a task's statistics under: guards against a lost
// or doubled origin, a stop reason where the caller already gave one, and a
// word for a reason the engine does not know.
TEST(TaskExtInfoTextTest, ComposesOriginStopReasonAndCallerText) {
  struct Row {
    const char* label;
    TaskExtInfoParts parts;
    const char* expected;
  } rows[] = {
      {"bare task", {7, "", false, "", false, 0}, "parentid=7,taskorigin="},
      {"origin", {7, "web", false, "", false, 0}, "parentid=7,taskorigin=web"},
      {"background without origin", {7, "", true, "", false, 0}, "parentid=7,taskorigin=background"},
      {"origin wins over background", {7, "web", true, "a=1", false, 0}, "parentid=7,taskorigin=web,a=1"},
      {"caller's own origin", {7, "web", false, "taskorigin=x", false, 0}, "parentid=7,taskorigin=x"},
      {"stop reason 5", {7, "", false, "a=1", true, 5}, "parentid=7,taskorigin=,stopreason=forbidden,a=1"},
      {"stop reason 4", {7, "", false, "", true, 4}, "parentid=7,taskorigin=,stopreason=lowspeed"},
      {"stop reason 6", {7, "", false, "", true, 6}, "parentid=7,taskorigin=,stopreason=tasklimit"},
      {"stop reason 0 adds nothing", {7, "", false, "a=1", true, 0}, "parentid=7,taskorigin=,a=1"},
      {"caller's own stop reason", {7, "", false, "stopreason=z", true, 5}, "parentid=7,taskorigin=,stopreason=z"},
      {"no stop reason at creation", {7, "", false, "", false, 5}, "parentid=7,taskorigin="},
  };
  for (const Row& row : rows) EXPECT_EQ(ComposeTaskExtInfo(row.parts), row.expected) << row.label;
}

}  // namespace
}  // namespace tessary::test
