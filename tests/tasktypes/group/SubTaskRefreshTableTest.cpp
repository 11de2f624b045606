// The statistics a group keeps of its chosen sub-tasks: the aggregate stays
// the field-wise sum of the records whatever order they change in, a
// removed record takes away exactly what it added, and a re-download keeps
// only the resource sizes and channel counters.

#include <gtest/gtest.h>

#include <random>

#include "tasktypes/group/SubTaskRefreshTable.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

SubTaskRefreshInfo RecordFrom(std::mt19937_64& random) {
  SubTaskRefreshInfo r;
  r.ReceiveSize = random();
  r.SendSize = random() % 1000;
  r.TotalReceiveValidSize = random() % 100000;
  r.TotalReceiveSize = random();
  r.TotalSendSize = random() % 5000;
  r.ResourceSize = random() % 1000000;
  r.DownloadSpeed = static_cast<uint32_t>(random());
  r.UploadSpeed = static_cast<uint32_t>(random() % 100);
  for (size_t c = 0; c < SubTaskRefreshInfo::kChannels; ++c) {
    r.ChannelSpeeds[c] = static_cast<uint32_t>(random());
    r.ChannelSizes[c] = random();
    r.ChannelCounters[c] = static_cast<uint32_t>(random() % 50);
  }
  return r;
}

SubTaskRefreshInfo SumOf(const std::map<uint64_t, SubTaskRefreshInfo>& records) {
  SubTaskRefreshInfo sum;
  for (const auto& [id, record] : records) sum.Accumulate(record, +1);
  return sum;
}

// Guards the invariant under updates, stored-column fills and removals in
// any order, with values that wrap.
TEST(SubTaskRefreshTableTest, AggregateIsAlwaysTheSumOfTheRecords) {
  std::mt19937_64 random(7);
  SubTaskRefreshTable table;
  std::map<uint64_t, SubTaskRefreshInfo> expected;
  for (int step = 0; step < 2000; ++step) {
    const uint64_t id = random() % 12;
    switch (random() % 4) {
      case 0:
      case 1: {
        const SubTaskRefreshInfo record = RecordFrom(random);
        table.Update(id, record);
        expected[id] = record;
        break;
      }
      case 2: {
        const uint64_t value = random();
        table.SetStoredField(id, &SubTaskRefreshInfo::TotalReceiveSize, value);
        expected[id].TotalReceiveSize = value;
        break;
      }
      default:
        table.Remove(id);
        expected.erase(id);
        break;
    }
    ASSERT_EQ(table.Aggregate(), SumOf(expected)) << "after step " << step;
    ASSERT_EQ(table.GetRecordCount(), expected.size());
  }
}

// Guards choosing and unchoosing a sub-task again: nothing of it stays.
TEST(SubTaskRefreshTableTest, RemovingARecordTakesBackExactlyItsPart) {
  std::mt19937_64 random(11);
  SubTaskRefreshTable table;
  table.Update(1, RecordFrom(random));
  const SubTaskRefreshInfo before = table.Aggregate();
  table.Update(2, RecordFrom(random));
  table.Update(2, table.GetSubTaskInfo(2));  // the same snapshot again
  table.Remove(2);
  table.Remove(2);  // no record: nothing
  EXPECT_EQ(table.Aggregate(), before);
}

TEST(SubTaskRefreshTableTest, ResetForReDownloadKeepsResourceSizesAndCounters) {
  std::mt19937_64 random(3);
  SubTaskRefreshTable table;
  const SubTaskRefreshInfo a = RecordFrom(random), b = RecordFrom(random);
  table.Update(1, a);
  table.Update(2, b);
  table.ResetTransfers();
  SubTaskRefreshInfo kept;
  kept.ResourceSize = a.ResourceSize + b.ResourceSize;
  for (size_t c = 0; c < SubTaskRefreshInfo::kChannels; ++c)
    kept.ChannelCounters[c] = a.ChannelCounters[c] + b.ChannelCounters[c];
  EXPECT_EQ(table.Aggregate(), kept);
  EXPECT_EQ(table.GetSubTaskInfo(1).ResourceSize, a.ResourceSize);
  EXPECT_EQ(table.GetSubTaskInfo(1).TotalReceiveSize, 0u);
}

}  // namespace
}  // namespace tessary::test
