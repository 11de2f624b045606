#include "task/speed/CSpeedElement.h"

#include <gtest/gtest.h>

#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "platform/time/TimeFunctions.h"

namespace tessary::test {
namespace {

using QzTessary::CSpeedElement;

class SpeedElementTest : public testing::Test {
 protected:
  // Just before the 32-bit tick wraps, so that every case also crosses it.
  static constexpr uint64_t kStart = 0xFFFFFFFFull - 2500;

  uint32_t Now() { return GetTickCount(); }

  platform::ManualClock clock_{kStart};
  platform::ScopedClock installed_{clock_};
  CSpeedElement meter_;
};

TEST_F(SpeedElementTest, SpeedOfTheSamplesInTheWindow) {
  uint32_t t = Now();
  meter_.AddSample(0, t);
  meter_.AddSample(5000, t + 1000);  // after the wrap
  clock_.Advance(1000);
  EXPECT_EQ(meter_.GetSpeed(), 5000u);

  // A sample more than 6000 ms after the oldest pushes it out of the window.
  meter_.AddSample(8000, t + 6500);
  clock_.Advance(5500);
  EXPECT_EQ(meter_.GetSpeed(), 3000u * 1000 / 5500);
}

TEST_F(SpeedElementTest, SilenceForMoreThanTheWindowStartsOverFromTheNewestSample) {
  uint32_t t = Now();
  meter_.AddSample(0, t);
  meter_.AddSample(5000, t + 1000);
  clock_.Advance(1000 + 6000);
  EXPECT_EQ(meter_.GetSpeed(), 5000u) << "6000 ms of silence are still inside the window";
  clock_.Advance(1);
  EXPECT_EQ(meter_.GetSpeed(), 0u);
  // (5000, t + 1000) is now the base: one new sample is measured against it.
  clock_.Advance(1000);
  meter_.AddSample(7000, t + 8001);
  EXPECT_EQ(meter_.GetSpeed(), 2000u * 1000 / 7001);
}

TEST_F(SpeedElementTest, ASampleAfterALongGapIsMeasuredAgainstTheOneBefore) {
  uint32_t t = Now();
  meter_.AddSample(1000, t);
  meter_.AddSample(3000, t + 10000);
  clock_.Advance(10000);
  EXPECT_EQ(meter_.GetSpeed(), 200u);
}

TEST_F(SpeedElementTest, OneSampleAgainstTheBase) {
  struct Case {
    const char* label;
    uint64_t baseBytes;
    uint32_t baseOffset;
    uint64_t bytes;
    uint32_t offset;
    uint32_t speed;
  };
  const Case cases[] = {
      {"a second after the base", 0, 0, 12000000, 1000, 12000000},
      {"at the base tick: the byte difference itself", 100, 500, 600, 500, 500},
      {"before the base tick", 100, 500, 600, 400, 500},
      {"fewer bytes than the base", 900, 0, 600, 1000, 0},
      // The base was taken just before the wrap, the sample just after it.
      {"across the wrap", 0, 2000, 3000, 3000, 3000},
  };
  for (const Case& c : cases) {
    CSpeedElement meter;
    uint32_t t = static_cast<uint32_t>(kStart);
    meter.SetBase(c.baseBytes, t + c.baseOffset);
    meter.AddSample(c.bytes, t + c.offset);
    clock_.SetTickCount64(kStart + c.offset);
    EXPECT_EQ(meter.GetSpeed(), c.speed) << c.label;
  }
}

TEST_F(SpeedElementTest, NoSpeedFromShrinkingCountsOrOneInstant) {
  uint32_t t = Now();
  meter_.AddSample(9000, t);
  meter_.AddSample(0, t + 500);  // the engine restarted its totals
  EXPECT_EQ(meter_.GetSpeed(), 0u);
  CSpeedElement same;
  same.AddSample(0, t);
  same.AddSample(500, t);
  EXPECT_EQ(same.GetSpeed(), 0u);
  EXPECT_EQ(CSpeedElement().GetSpeed(), 0u);
}

TEST_F(SpeedElementTest, ResetForgetsTheSamplesAndABaseTickOfZeroIsNow) {
  uint32_t t = Now();
  meter_.AddSample(0, t);
  meter_.AddSample(4000, t + 1000);
  clock_.Advance(1000);
  ASSERT_EQ(meter_.GetSpeed(), 4000u);
  meter_.Reset(4000, 0);
  EXPECT_EQ(meter_.GetSpeed(), 0u);
  clock_.Advance(2000);
  meter_.AddSample(6000, Now());
  EXPECT_EQ(meter_.GetSpeed(), 1000u) << "measured from (4000, now)";
}

}  // namespace
}  // namespace tessary::test
