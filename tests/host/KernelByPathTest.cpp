// The kernel as a host drives it: loaded by path, made through its class
// factory, started in a folder of its own, stopped, and started again in the
// same folder by a new kernel object, with the host pumping the messages.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "tessary/IP2spTask.h"
#include "tessary/ITaskMgr.h"
#include "tessary/ResultCodes.h"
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

// Every file of `folder` but the lock file, with its bytes.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() == "TaskDb.dat.lock") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    contents[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(file), {});
  }
  return contents;
}

// Two kernels writing one "TaskDb.dat" overwrote each other's rows: the
// second is refused before it opens anything, and the first goes on.
TEST(KernelByPathTest, SecondKernelInTheSameFolderIsRefusedAndTouchesNothing) {
  KernelLibrary library;
  const auto folder = MakeTempDir("host-two-kernels");
  HostKernel first(library);
  ASSERT_NO_FATAL_FAILURE(first.Start(folder));
  ASSERT_TRUE(library.PumpUntil([&] { return first->IsBusy() == S_FALSE; }));
  const auto before = FolderContents(folder);
  ASSERT_EQ(before.count("TaskDb.dat"), 1u);

  ITessary* second = library.CreateKernel();
  ASSERT_NE(second, nullptr);
  const std::string text = folder.string();
  EXPECT_EQ(second->InitializeInitially(std::u16string(text.begin(), text.end()).c_str()), KRN_E_FOLDER_IN_USE);
  EXPECT_EQ(second->Uninitialize(), S_OK);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(FolderContents(folder), before) << "the refused kernel changed the folder";

  // The first kernel still stores its changes.
  ITaskMgr* taskMgr = nullptr;
  ASSERT_EQ(first->GetTaskMgr(&taskMgr), S_OK);
  BSTR url = library.allocString(u"http://127.0.0.1:9/after.bin");
  BSTR none = library.allocString(u"");
  BSTR saveFolder = library.allocString(std::u16string(text.begin(), text.end()).c_str());
  IP2spTask* task = nullptr;
  ASSERT_EQ(taskMgr->CreateP2spTask(url, nullptr, saveFolder, none, none, 0, 0, &task), S_OK);
  for (BSTR value : {url, none, saveFolder}) library.freeString(value);
  EXPECT_EQ(task->Commit(), S_OK);
  task->Release();
  taskMgr->Release();
  ASSERT_NO_FATAL_FAILURE(first.Stop());
  EXPECT_NE(FolderContents(folder), before) << "the first kernel's commit was stored";

  // Once the first let the folder go, a new kernel starts there.
  RunKernelOnce(library, folder);
  EXPECT_EQ(library.canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace tessary::test
