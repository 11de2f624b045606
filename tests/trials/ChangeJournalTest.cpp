// The parent's reading of a churn child's reports: a lost change is told
// from one saved before its report was due, and a line the kill cut short
// promises nothing.

#include <gtest/gtest.h>

#include "tests/trials/ChangeJournal.h"

namespace tessary::test {
namespace {

TEST(ChangeJournal, TellsLostChangesFromLaterOnes) {
  ChangeJournal journal;
  journal.Read(CreatedLine(1) + RenamedLine(1, 2) + DescribedLine(1, 1) + CreatedLine(2) + DestroyingLine(2) +
               CreatedLine(3) + DestroyingLine(3) + DestroyedLine(3) + CreatedLine(4) + "N 4 ");
  EXPECT_EQ(journal.ReportedChanges(), 7u);
  struct Case {
    const char* label;
    std::map<uint64_t, StoredTask> stored;
    size_t broken;
  } cases[] = {
      {"as reported; 2 was being destroyed", {{1, {2, 1}}, {4, {0, 0}}}, 0},
      {"later revisions saved before their report", {{1, {5, 3}}, {2, {0, 0}}, {4, {1, 0}}}, 0},
      {"a reported rename lost", {{1, {1, 1}}, {4, {0, 0}}}, 1},
      {"a reported description lost", {{1, {2, 0}}, {4, {0, 0}}}, 1},
      {"a reported task lost", {{1, {2, 1}}}, 1},
      {"a reported destroy undone", {{1, {2, 1}}, {3, {0, 0}}, {4, {0, 0}}}, 1},
      {"a foreign name counts as lost", {{1, {-1, 1}}, {4, {0, 0}}}, 1},
  };
  for (const Case& row : cases) EXPECT_EQ(journal.Check(row.stored).size(), row.broken) << row.label;
}

TEST(ChangeJournal, RevisionsRoundTripAndForeignTextIsNone) {
  for (int revision : {0, 1, 12, 407}) {
    EXPECT_EQ(NameRevision(NameOfRevision(revision)), revision);
    EXPECT_EQ(DescriptionRevision(DescriptionOfRevision(revision)), revision);
  }
  for (const char16_t* text : {u"n", u"x1", u"n1a", u"d"}) EXPECT_EQ(NameRevision(text), -1) << "name";
  EXPECT_EQ(DescriptionRevision(u"n3"), -1);
}

}  // namespace
}  // namespace tessary::test
