// The kernel as a host drives it: loaded by path, made through its class
// factory, started in a folder of its own, stopped, and started again in the
// same folder by a new kernel object, with the host pumping the messages.

#include <gtest/gtest.h>

#include "tests/host/HostKernel.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

// One kernel from start to stop in `folder`.
void RunKernelOnce(const KernelLibrary& library, const std::filesystem::path& folder) {
  HostKernel kernel(library);
  ASSERT_NO_FATAL_FAILURE(kernel.Start(folder));
  BSTR stored = nullptr;
  ASSERT_EQ(kernel->GetStoragePath(&stored), S_OK);
  EXPECT_NE(stored, nullptr);
  ASSERT_NO_FATAL_FAILURE(kernel.Stop());
  // The storage path is the host's to free, through the library's allocator.
  library.freeString(stored);
}

TEST(KernelByPathTest, StartsStopsAndStartsAgainInTheSameFolder) {
  KernelLibrary library;
  ASSERT_NE(library.getClassObject, nullptr);
  const auto folder = MakeTempDir("host-kernel");
  RunKernelOnce(library, folder);
  EXPECT_TRUE(std::filesystem::exists(folder / "TaskDb.dat"));
  RunKernelOnce(library, folder);
  EXPECT_EQ(library.canUnloadNow(), S_OK) << "nothing of the library is left alive";
}

}  // namespace
}  // namespace tessary::test
