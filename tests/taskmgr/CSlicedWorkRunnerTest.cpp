// The sliced work runner: works run one after another in slices of bounded
// steps, and a step that says it is long opens a slice of its own.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/message/MessageLoop.h"
#include "taskmgr/CSlicedWorkRunner.h"

namespace tessary::test {
namespace {

using QzTessary::CSlicedWorkRunner;

constexpr DWORD kPumpTimeoutMs = 10000;

// Counts its steps; records which slice (by the runner's count so far) ran
// each, and when it finished.
class CountingWork final : public CSlicedWorkRunner::Work {
 public:
  CountingWork(const CSlicedWorkRunner& runner, size_t steps, size_t longStep, std::vector<size_t>& slices,
               bool& finished)
      : runner_(runner), steps_(steps), longStep_(longStep), slices_(slices), finished_(finished) {}
  bool Step() override {
    slices_.push_back(runner_.GetSliceCount());
    return ++done_ < steps_;
  }
  void Finish() override { finished_ = true; }
  bool IsNextStepLong() const override { return done_ == longStep_; }

 private:
  const CSlicedWorkRunner& runner_;
  const size_t steps_;
  const size_t longStep_;
  size_t done_ = 0;
  std::vector<size_t>& slices_;
  bool& finished_;
};

TEST(CSlicedWorkRunnerTest, ALongStepOpensASliceOfItsOwn) {
  CSlicedWorkRunner runner;
  std::vector<size_t> first, second;
  bool firstDone = false, secondDone = false;
  // Step 2 of the first work is long; the second work follows in order.
  ASSERT_TRUE(runner.Run(std::make_unique<CountingWork>(runner, 4, 2, first, firstDone)));
  ASSERT_TRUE(runner.Run(std::make_unique<CountingWork>(runner, 2, 99, second, secondDone)));
  ASSERT_TRUE(platform::RunUntil([&] { return secondDone; }, kPumpTimeoutMs));
  EXPECT_TRUE(firstDone);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0], first[1]);      // a slice holds several short steps
  EXPECT_EQ(first[2], first[1] + 1);  // the long step begins the next slice
  ASSERT_EQ(second.size(), 2u);
  EXPECT_GE(second[0], first[3]);
  EXPECT_TRUE(runner.IsIdle());
}

TEST(CSlicedWorkRunnerTest, AWorkWhoseFirstStepIsLongStillRuns) {
  CSlicedWorkRunner runner;
  std::vector<size_t> slices;
  bool done = false;
  ASSERT_TRUE(runner.Run(std::make_unique<CountingWork>(runner, 1, 0, slices, done)));
  ASSERT_TRUE(platform::RunUntil([&] { return done; }, kPumpTimeoutMs));
  EXPECT_EQ(slices.size(), 1u);
}

}  // namespace
}  // namespace tessary::test
