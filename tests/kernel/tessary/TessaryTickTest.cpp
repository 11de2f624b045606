// The 500 ms tick: the global query to the engine and the speed, bandwidth
// and flow-rate events its answers drive, with the channel sums of the
// tasks in use.

#include "kernel/engine/EngineOperations.h"
#include "kernel/tessary/GlobalFlowStatistics.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

using QzTessary::CGlobalFlowStatistics;
using QzTessary::TaskFlowSample;

class TickTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    Start();
    sink_.log.clear();
  }

  // One tick and its answer.
  void TickAndDeliver() {
    Tick();
    Drain();
  }

  platform::ManualClock clock_{1000000};
  platform::ScopedClock useClock_{clock_};
};

TEST_F(TickTest, EngineTotalsDriveFlowRateAndBandwidthEvents) {
  uint32_t handle = StartEngineTask();
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 100000), 0);
  TickAndDeliver();
  EXPECT_EQ(sink_.Count("FlowRate 3"), 1u);  // only the download total changed

  sink_.log.clear();
  TickAndDeliver();  // nothing moved, no time passed
  EXPECT_EQ(sink_.Count("FlowRate 3"), 0u);

  sink_.log.clear();
  clock_.Advance(1000);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 50000), 0);
  TickAndDeliver();
  EXPECT_EQ(sink_.Count("FlowRate 3"), 1u);
  EXPECT_EQ(sink_.Count("DownloadBandwidth"), 1u);
  EXPECT_EQ(sink_.Count("Bandwidth 1"), 1u);
  EXPECT_EQ(sink_.Count("UploadBandwidth"), 0u);
  // Fired in order: download bandwidth, flow rate, bandwidth.
  auto at = [&](const std::string& line) { return std::find(sink_.log.begin(), sink_.log.end(), line); };
  EXPECT_LT(at("DownloadBandwidth"), at("FlowRate 3"));
  EXPECT_LT(at("FlowRate 3"), at("Bandwidth 1"));

  int rate = 0;
  ULONGLONG total = 0;
  ASSERT_EQ(kernel_->GetBandwidth(0, &rate, &total), S_OK);
  EXPECT_EQ(total, 150000u);
  EXPECT_GT(rate, 0);
}

// A tick whose query finds an equal one still waiting comes back skipped
// with a zero-filled record; taking it for an answer would zero the totals
// and fire false events.
TEST_F(TickTest, ASkippedGlobalAnswerChangesNothing) {
  uint32_t handle = StartEngineTask();
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, 100000), 0);
  TickAndDeliver();
  sink_.log.clear();

  ASSERT_EQ(engine_.Control(kBrevixHoldCalls, 0, 0, "QZ_QueryGlobalStat"), 0);
  Tick();
  ASSERT_EQ(engine_.Control(kBrevixWaitHeld, 0, kPumpTimeoutMs), 1);
  Tick();  // waits behind the held query
  Tick();  // an equal query waits: dropped
  // A query of our own is dropped the same way and delivered after the tick's.
  Delivery probe;
  QzTessary::AQDL_QueryGlobalInfo(
      [](int result, uint32_t skipped, const QZGlobalStat*, void* user) {
        *static_cast<Delivery*>(user) = {result, skipped, true};
        return 0;
      },
      &probe);
  ASSERT_TRUE(PumpUntil([&] { return probe.delivered; }));
  EXPECT_EQ(probe.skipped, 1u);
  EXPECT_EQ(sink_.log, std::vector<std::string>{});
  int rate = 0;
  ULONGLONG total = 0;
  ASSERT_EQ(kernel_->GetBandwidth(0, &rate, &total), S_OK);
  EXPECT_EQ(total, 100000u);

  ASSERT_EQ(engine_.Control(kBrevixReleaseCalls), 0);
  Drain();
  // The two queries that ran saw the same total again.
  EXPECT_EQ(sink_.Count("FlowRate 3"), 0u);
  ASSERT_EQ(kernel_->GetBandwidth(0, &rate, &total), S_OK);
  EXPECT_EQ(total, 100000u);
}

TEST_F(TickTest, NoTaskInUseLeavesTheChannelsQuiet) {
  TickAndDeliver();
  EXPECT_EQ(sink_.Count("GlobalDownloadSpeed 1"), 0u);
  int rate = -1;
  ULONGLONG total = 99;
  ASSERT_EQ(kernel_->GetTaskTotalDownloadFlowRateInfo(0, &rate, &total), S_OK);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(total, 0u);
}

TEST_F(TickTest, TheTaskManagerIsPolledAtMostOnceASecond) {
  TickAndDeliver();
  uint32_t first = kernel_->GetTaskMgr().GetLastPollTick();
  clock_.Advance(999);
  TickAndDeliver();
  EXPECT_EQ(kernel_->GetTaskMgr().GetLastPollTick(), first);
  clock_.Advance(1);
  TickAndDeliver();
  EXPECT_EQ(kernel_->GetTaskMgr().GetLastPollTick(), first + 1000);
}

// Before the engine worker runs, a tick neither polls the tasks nor asks the
// engine: the answer could only come back skipped.
TEST_F(KernelTest, TheTickWaitsForTheEngineWorker) {
  Start(QzTessary::kStartFlagDeferWorker);
  ASSERT_FALSE(QzTessary::AQDL_IsWorkerStarted());
  Tick();
  EXPECT_EQ(kernel_->GetTaskMgr().GetLastPollTick(), 0u);
  ASSERT_EQ(kernel_->StartDownloadProcess(), S_OK);
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_QueryGlobalStat"), 0);
}

// The channel sums, fed with what the tasks in use report.
TEST(GlobalFlowStatisticsTest, TasksCountInTheirChannels) {
  auto task = [](uint32_t status) {
    TaskFlowSample sample;
    sample.status = status;
    sample.type = 1;
    sample.hasMainObject = sample.hasStatusDetail = sample.hasEngineTask = true;
    sample.receiveSize = 1000;
    sample.sendSize = 10;
    sample.downloadSpeed = 100;
    sample.uploadSpeed = 1;
    sample.additionalFlag0 = true;
    return sample;
  };
  struct Case {
    const char* label;
    TaskFlowSample sample;
    uint32_t downloadMask, uploadMask;
    int channel;  // besides 0
    int downloadRate, uploadRate;
    uint64_t downloadBytes;
  };
  TaskFlowSample seeding = task(10);
  TaskFlowSample noEngineTask = task(5);
  noEngineTask.hasEngineTask = false;
  TaskFlowSample group = task(5);
  group.type = 4;
  TaskFlowSample preDownloadTemporary = task(2);
  preDownloadTemporary.preDownload = preDownloadTemporary.temporary = true;
  TaskFlowSample temporaryBackground = task(5);
  temporaryBackground.temporary = temporaryBackground.background = true;
  TaskFlowSample privateWithFlow = task(5);
  privateWithFlow.inPrivateCategory = true;
  privateWithFlow.additionalFlag0 = false;
  TaskFlowSample stopped = task(7);
  stopped.hasEngineTask = false;
  const Case cases[] = {
      // A seeding task counts its upload speed only, and its bytes.
      {"seeding", seeding, 0x3, 0x3, 1, 0, 1, 1000},
      // No engine task: speeds, but no bytes.
      {"no engine task", noEngineTask, 0x3, 0x3, 1, 100, 1, 0},
      {"group skipped", group, 0, 0, -1, 0, 0, 0},
      {"pre-download beats temporary", preDownloadTemporary, 0x11, 0x11, 4, 100, 1, 1000},
      {"temporary beats background", temporaryBackground, 0x9, 0x9, 3, 100, 1, 1000},
      {"private and without flag 0", privateWithFlow, 0x63, 0x63, 1, 100, 1, 1000},
      // Nothing moves: the task adds nothing at all.
      {"stopped", stopped, 0, 0, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CGlobalFlowStatistics flow;
    auto masks = flow.UpdateChannels({c.sample});
    EXPECT_EQ(masks.download, c.downloadMask);
    EXPECT_EQ(masks.upload, c.uploadMask);
    int rate = -1;
    ULONGLONG total = 0;
    ASSERT_EQ(flow.GetChannelFlow(true, 0, &rate, &total), S_OK);
    EXPECT_EQ(rate, c.downloadRate);
    EXPECT_EQ(total, c.downloadBytes);
    ASSERT_EQ(flow.GetChannelFlow(false, 0, &rate, &total), S_OK);
    EXPECT_EQ(rate, c.uploadRate);
    if (c.channel > 0) {
      ASSERT_EQ(flow.GetChannelFlow(true, c.channel, &rate, &total), S_OK);
      EXPECT_EQ(rate, c.downloadRate);
    }
    // The same figures again change nothing.
    masks = flow.UpdateChannels({c.sample});
    EXPECT_EQ(masks.download | masks.upload, 0u);
  }
}

TEST(GlobalFlowStatisticsTest, RemovedTaskBytesCountInChannelSixOnly) {
  CGlobalFlowStatistics flow;
  flow.AddRemovedTaskBytes(500);
  int rate = 0;
  ULONGLONG total = 0;
  ASSERT_EQ(flow.GetChannelFlow(true, 6, &rate, &total), S_OK);
  EXPECT_EQ(total, 500u);
  ASSERT_EQ(flow.GetChannelFlow(true, 0, &rate, &total), S_OK);
  EXPECT_EQ(total, 0u);
  ASSERT_EQ(flow.GetChannelFlow(false, 6, &rate, &total), S_OK);
  EXPECT_EQ(total, 0u);
}

TEST(GlobalFlowStatisticsTest, EventArgumentsAndTotalsAcrossARestart) {
  struct Case {
    uint32_t changes;
    LONG flowRate, bandwidth;
  };
  const Case cases[] = {{1, 3, 0}, {2, 12, 0}, {3, 15, 0}, {4, 0, 1}, {8, 0, 2}, {12, 0, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changes);
    EXPECT_EQ(CGlobalFlowStatistics::FlowRateArgument(c.changes), c.flowRate);
    EXPECT_EQ(CGlobalFlowStatistics::BandwidthArgument(c.changes), c.bandwidth);
  }
  CGlobalFlowStatistics flow;
  EXPECT_EQ(flow.UpdateTotals(100000, 0, 1000) & 3u, CGlobalFlowStatistics::kDownloadTotalChanged);
  EXPECT_EQ(flow.UpdateTotals(100000, 7, 2000) & 3u, CGlobalFlowStatistics::kUploadTotalChanged);
  flow.CarryOverTotals();
  flow.UpdateTotals(400, 0, 3500);
  int rate = 0;
  ULONGLONG total = 0;
  ASSERT_EQ(flow.GetBandwidth(0, &rate, &total), S_OK);
  EXPECT_EQ(total, 100400u);
  // The new instance's count starts low again; its speed is its own.
  EXPECT_LE(rate, 400);
  ASSERT_EQ(flow.GetBandwidth(1, &rate, &total), S_OK);
  EXPECT_EQ(total, 7u);
  EXPECT_EQ(rate, 0);
}

}  // namespace
}  // namespace tessary::test
