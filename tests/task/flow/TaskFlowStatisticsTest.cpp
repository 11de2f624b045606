/*
 * Checks how TaskFlowStatistics keeps received bytes per resource type and origin. Engine answers
 * enter through Update, which adds the current engine task's counts to a base; Rebase makes the
 * totals the new base, and Load replaces both from a stored blob. Serialize, Total and GetFlowInfo
 * hand the totals out again. The tests build their answers with OneTypeAnswer and use their own
 * statistics objects, so no state passes from one test to the next.
 */
#include "task/flow/TaskFlowStatistics.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/ComPtr.h"
#include "sdk/include/DownloadEngine.h"
#include "task/flow/IResTypeFlow.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// An engine flow answer of one resource type: its origins and their bytes.
struct OneTypeAnswer {
  // entry points into origins and flow points to entry, so an answer must stay where it was built:
  // the flow of a copy would still lead to the source object.
  OneTypeAnswer(uint32_t type, std::vector<std::pair<uint32_t, uint64_t>> counts) {
    for (auto [origin, bytes] : counts) origins.push_back({sizeof(QZOriginFlow), origin, bytes});
    // Must follow the loop, since push_back may move the vector's storage and leave an earlier
    // data() pointer dangling.
    entry = {sizeof(QZResourceFlow), type, static_cast<uint32_t>(origins.size()), origins.data()};
    flow = {0, 1, &entry};
  }
  std::vector<QZOriginFlow> origins;
  QZResourceFlow entry{};
  QZTaskFlow flow{};
};

// Little-endian, 28 bytes: version 2, type count 1, type 5, origin count 1 and origin 7 in 4 bytes
// each, then the received bytes, 10, in 8.
const std::vector<uint8_t> kOneType5Origin7Of10 = {2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0,
                                                   0, 0, 7, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};

TEST(TaskFlowStatisticsTest, TheBlobHasItsStoredForm) {
  TaskFlowStatistics flows;
  OneTypeAnswer answer(5, {{7, 10}});
  EXPECT_TRUE(flows.Update(&answer.flow));
  EXPECT_EQ(flows.Serialize(), kOneType5Origin7Of10);
  TaskFlowStatistics loaded;
  loaded.Load(kOneType5Origin7Of10);
  EXPECT_EQ(loaded.Total(), flows.Total());
}

// Counts of one engine task add to the totals it began with; the next
// engine task counts from the totals, not from the old base.
TEST(TaskFlowStatisticsTest, EngineCountsAddToTheStoredTotalsAcrossEngineTasks) {
  TaskFlowStatistics flows;
  std::vector<uint8_t> stored = {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (uint8_t byte : {0xE8, 0x03, 0, 0, 0, 0, 0, 0}) stored.push_back(byte);  // 1000
  flows.Load(stored);
  ASSERT_EQ(flows.Total().at(2).at(1), 1000u);

  OneTypeAnswer first(2, {{1, 300}});
  EXPECT_TRUE(flows.Update(&first.flow));
  EXPECT_EQ(flows.Total().at(2).at(1), 1300u);
  EXPECT_FALSE(flows.Update(&first.flow)) << "the same count again changes nothing";

  flows.Rebase();
  // The base is now 1300, so 50 more gives 1350; without Rebase it would be added to 1000 and give
  // 1050.
  OneTypeAnswer second(2, {{1, 50}, {9, 0}});
  EXPECT_TRUE(flows.Update(&second.flow));
  EXPECT_EQ(flows.Total().at(2).at(1), 1350u);
  EXPECT_EQ(flows.Total().at(2).at(9), 0u) << "a new pair starts from 0";

  OneTypeAnswer unseen(3, {{4, 0}});
  EXPECT_FALSE(flows.Update(&unseen.flow)) << "a new pair with nothing received is no change";
  EXPECT_FALSE(flows.Update(nullptr));
}

// Stored blobs are outside input; none of these may yield totals.
TEST(TaskFlowStatisticsTest, OldOrShortBlobsLoadAsEmpty) {
  struct Case {
    const char* label;
    std::vector<uint8_t> blob;
  };
  std::vector<uint8_t> threeTypesHoldingOne = kOneType5Origin7Of10;
  // Byte 4 is the low byte of the type count, so the header now promises two types more than the
  // blob holds.
  threeTypesHoldingOne[4] = 3;
  std::vector<uint8_t> version1 = kOneType5Origin7Of10;
  version1[0] = 1;
  const Case cases[] = {
      {"only the version word", {2, 0, 0, 0}},
      {"version 1", version1},
      {"three types announced, one held", threeTypesHoldingOne},
      {"cut inside the bytes", std::vector<uint8_t>(kOneType5Origin7Of10.begin(), kOneType5Origin7Of10.end() - 1)},
      {"nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TaskFlowStatistics flows;
    OneTypeAnswer before(1, {{1, 1}});
    flows.Update(&before.flow);
    flows.Load(c.blob);
    EXPECT_TRUE(flows.Total().empty());
    // If a half-read blob had left its 10 for this pair in the base, the total here would be 14.
    OneTypeAnswer after(5, {{7, 4}});
    flows.Update(&after.flow);
    EXPECT_EQ(flows.Total().at(5).at(7), 4u) << "the base went too";
  }
}

TEST(TaskFlowStatisticsTest, AnAnswerWithUndersizedEntriesIsIgnored) {
  TaskFlowStatistics flows;
  OneTypeAnswer answer(5, {{7, 10}});
  answer.entry.cbSize = 0;  // would make every entry the first one
  EXPECT_FALSE(flows.Update(&answer.flow));
  OneTypeAnswer origins(5, {{7, 10}});
  // Too small for the origin and byte fields that follow the size, so the answer must be dropped
  // before it adds a pair.
  origins.origins[0].cbSize = 4;
  EXPECT_FALSE(flows.Update(&origins.flow));
  EXPECT_TRUE(flows.Total().empty());
}

TEST(TaskFlowStatisticsTest, FlowInfoListsTypesAndOriginsInKeyOrder) {
  TaskFlowStatistics flows;
  IResTypeFlow** array = nullptr;
  ULONG count = 9;
  ASSERT_EQ(flows.GetFlowInfo(&array, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(array, nullptr) << "no flow, no array";
  EXPECT_EQ(flows.GetFlowInfo(&array, nullptr), E_INVALIDARG);

  // Both the types and the origins arrive in descending order, so the order checked below cannot
  // come from the input.
  OneTypeAnswer high(9, {{2, 20}, {1, 10}});
  OneTypeAnswer low(4, {{3, 30}});
  flows.Update(&high.flow);
  flows.Update(&low.flow);
  ASSERT_EQ(flows.GetFlowInfo(&array, &count), S_OK);
  ASSERT_EQ(count, 2u);
  // An output pointer that is already set is refused, which keeps a caller from losing an array it
  // still has to free. The release loop below relies on count still being 2 after this call.
  IResTypeFlow** filled = array;
  EXPECT_EQ(flows.GetFlowInfo(&filled, &count), E_INVALIDARG);
  ULONG type = 0, origins = 0, origin = 0;
  ULONGLONG bytes = 0;
  ASSERT_EQ(array[0]->GetResourceType(&type), S_OK);
  EXPECT_EQ(type, 4u);
  ASSERT_EQ(array[1]->GetResourceType(&type), S_OK);
  EXPECT_EQ(type, 9u);
  ASSERT_EQ(array[1]->GetOriginCount(&origins), S_OK);
  ASSERT_EQ(origins, 2u);
  platform::ComPtr<IResOriginFlow> first;
  ASSERT_EQ(array[1]->GetOriginItem(0, first.Out()), S_OK);
  ASSERT_EQ(first->GetOrigin(&origin), S_OK);
  ASSERT_EQ(first->GetFlowSize(&bytes), S_OK);
  EXPECT_EQ(origin, 1u);
  EXPECT_EQ(bytes, 10u);
  IResOriginFlow* past = nullptr;
  EXPECT_EQ(array[1]->GetOriginItem(2, &past), E_INVALIDARG);
  // The entries hold their own references, so they are released one by one before the array itself
  // is freed.
  for (ULONG i = 0; i < count; ++i) array[i]->Release();
  EXPECT_EQ(TaskFlowStatistics::FreeFlowInfo(array), S_OK);
}

}  // namespace
}  // namespace tessary::test
