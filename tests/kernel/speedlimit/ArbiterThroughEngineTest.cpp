#include <gtest/gtest.h>

#include "kernel/speedlimit/CSpeedLimitArbiter.h"
#include "tests/kernel/engine/EngineTestSupport.h"

namespace tessary::test {
namespace {

// The arbiter's own engine path: the adapter's operations, in kilobytes.
TEST_F(EngineTest, TheArbiterReachesTheEngineThroughTheAdapter) {
  QzTessary::CSpeedLimitArbiter arbiter;
  uint32_t handle = 0;
  ASSERT_EQ(arbiter.AddRequest(0, 524288, 204800, FALSE, 60000, &handle), S_OK);
  Drain();
  EXPECT_EQ(engine_.LastCall("QZ_SetDownloadSpeedLimit"), "200");
  EXPECT_EQ(engine_.LastCall("QZ_SetUploadSpeedLimit"), "512");
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetDownloadSpeedLimit"), 1);
}

}  // namespace
}  // namespace tessary::test
