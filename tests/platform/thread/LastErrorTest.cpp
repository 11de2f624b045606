#include "platform/thread/LastError.h"

#include <gtest/gtest.h>

#include "platform/thread/Thread.h"

namespace tessary::platform {
namespace {

// Each thread has its own value: a worker's failure must not overwrite the
// error the owning thread is about to report.
TEST(LastErrorTest, EachThreadKeepsItsOwn) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  DWORD seenByWorker = 1;
  Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    seenByWorker = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
  }));
  ASSERT_EQ(worker.Join(10000), JoinResult::kJoined);
  EXPECT_EQ(seenByWorker, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace tessary::platform
