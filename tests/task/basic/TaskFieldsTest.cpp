#include <gtest/gtest.h>

#include "platform/time/ManualClock.h"
#include "platform/time/ScopedClock.h"
#include "platform/time/TimeFunctions.h"
#include "task/SequencedTime.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr uint64_t kSecond = 1'700'000'000;

TEST(SequencedTimeTest, StampsOrderWithinASecondAndNeverGoBack) {
  SequencedTime source;
  uint64_t first = source.SetSeconds(kSecond);
  EXPECT_EQ(first, kSecond << 24);
  EXPECT_EQ(source.SetSeconds(kSecond), first + 1);
  EXPECT_EQ(source.SetSeconds(kSecond + 1), (kSecond + 1) << 24);
  // A clock that went back keeps counting on the last second.
  EXPECT_EQ(source.SetSeconds(kSecond - 10), ((kSecond + 1) << 24) + 1);
  EXPECT_EQ(source.GetSeconds(), kSecond + 1);

  // The last sequence of a second moves on to the next second.
  SequencedTime full((kSecond << 24) | SequencedTime::kSequenceMask);
  EXPECT_EQ(full.SetSeconds(kSecond), (kSecond + 1) << 24);
}

TEST(SequencedTimeTest, TouchReadsTheInstalledClock) {
  platform::ManualClock clock{0};
  platform::ScopedClock installed{clock};
  clock.SetSystemTimeMs(static_cast<LONGLONG>(kSecond) * 1000 + 999);
  SequencedTime source;
  EXPECT_EQ(SequencedTime::SecondsOf(source.Touch()), kSecond);
}

class TaskFieldsTest : public testing::Test {
 protected:
  platform::ManualClock clock_{0xFFFFFFFFull - 1000};  // the tick wraps within the cases
  platform::ScopedClock installed_{clock_};
  platform::ComPtr<TestTask> task_{new TestTask};
};

// Sizes: the valid size only grows unless forced; the others ignore 0
// unless forced. Guards against a poll that reports less, or nothing,
// wiping a stored figure.
TEST_F(TaskFieldsTest, SizeSettersKeepWhatAnUnforcedPollWouldLose) {
  TaskMainData& data = task_->data;
  EXPECT_TRUE(task_->SetTotalReceiveValidSizeField(500, FALSE));
  EXPECT_FALSE(task_->SetTotalReceiveValidSizeField(400, FALSE));
  EXPECT_EQ(data.TotalReceiveValidSize, 500u);
  EXPECT_TRUE(task_->SetTotalReceiveValidSizeField(400, TRUE));
  EXPECT_EQ(data.TotalReceiveValidSize, 400u);

  struct Row {
    const char* label;
    bool (CTask::*set)(uint64_t, BOOL);
    uint64_t TaskMainData::*field;
  } rows[] = {
      {"receive", &CTask::SetTotalReceiveSizeField, &TaskMainData::TotalReceiveSize},
      {"send", &CTask::SetTotalSendSizeField, &TaskMainData::TotalSendSize},
      {"resource", &CTask::SetResourceSizeField, &TaskMainData::ResourceSize},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_TRUE((task_.Get()->*row.set)(700, FALSE));
    EXPECT_FALSE((task_.Get()->*row.set)(700, FALSE));
    EXPECT_FALSE((task_.Get()->*row.set)(0, FALSE));
    EXPECT_EQ(data.*row.field, 700u);
    EXPECT_TRUE((task_.Get()->*row.set)(0, TRUE));
    EXPECT_EQ(data.*row.field, 0u);
  }
}

TEST_F(TaskFieldsTest, SavePathIsComparedWithOneTrailingSeparator) {
  EXPECT_TRUE(task_->SetSavePathField(u"/data/downloads"));
  EXPECT_EQ(task_->data.SavePath, u"/data/downloads/");
  EXPECT_FALSE(task_->SetSavePathField(u"/data/downloads/"));
  EXPECT_FALSE(task_->SetSavePathField(u"/data/downloads//"));
  EXPECT_TRUE(task_->SetNameField(u"a.iso"));
  EXPECT_FALSE(task_->SetNameField(u"a.iso"));
}

// The first tick of a run stays; stopping adds whole seconds, across the
// wrap of the 32-bit tick count.
TEST_F(TaskFieldsTest, DownloadingPeriodCountsWholeSecondsOfEachRun) {
  task_->data.DownloadingPeriod = 10;
  uint32_t start = ::GetTickCount();
  EXPECT_TRUE(task_->SetDownloadStartTick(start));
  EXPECT_FALSE(task_->SetDownloadStartTick(start));
  EXPECT_FALSE(task_->SetDownloadStartTick(start + 500));
  EXPECT_EQ(task_->data.DownloadStartTick, start);

  clock_.Advance(2900);  // past the wrap
  EXPECT_EQ(TaskElapsedSeconds(*task_.Get()), 12u);
  EXPECT_TRUE(task_->SetDownloadStartTick(0));
  EXPECT_EQ(task_->data.DownloadingPeriod, 12u);
  EXPECT_EQ(task_->data.DownloadStartTick, 0u);
  EXPECT_FALSE(task_->SetDownloadStartTick(0));
  EXPECT_EQ(TaskElapsedSeconds(*task_.Get()), 12u);
}

TEST_F(TaskFieldsTest, FullRecordSettersChangeOnlyTheirField) {
  auto* extra = new TestTaskExtra;
  task_->SetExtra(extra);
  EXPECT_EQ(extra->GetMain(), task_.Get());
  EXPECT_TRUE(extra->SetOpenOnCompleteFlag(TRUE));
  EXPECT_FALSE(extra->SetOpenOnCompleteFlag(TRUE));
  extra->data.Flags |= TaskFullData::kForbidden;
  EXPECT_TRUE(extra->SetOpenOnCompleteFlag(FALSE));
  EXPECT_TRUE(extra->IsForbiddenFlagSet());
  EXPECT_TRUE(extra->SetFailureErrorCodeField(9));
  EXPECT_FALSE(extra->SetFailureErrorCodeField(9));
  EXPECT_TRUE(extra->SetOriginField(u"web"));
  EXPECT_FALSE(extra->SetOriginField(u"web"));

  // Persistent only once the main object is committed, and never while
  // temporary.
  EXPECT_FALSE(extra->IsPersistent());
  task_->data.Flags |= TaskMainData::kCommitted;
  EXPECT_TRUE(extra->IsPersistent());
  extra->SetTemporaryFlag(true);
  EXPECT_FALSE(extra->IsPersistent());
}

}  // namespace
}  // namespace tessary::test
