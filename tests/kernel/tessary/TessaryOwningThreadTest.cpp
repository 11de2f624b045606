// Every part of the kernel that the host reaches belongs to the thread that
// made the kernel; a call from any other thread is caught in debug builds
// at the entry it came through.

#include <functional>

#include <gtest/gtest.h>

#include "kernel/tessary/CTessary.h"
#include "platform/com/ComObject.h"
#include "platform/thread/Thread.h"
#include "tasktypes/p2sp/CP2spDownloadHelper.h"

namespace tessary::test {
namespace {

using KernelObject = tessary::platform::ComObject<QzTessary::CTessary>;

void CallOnAnotherThread(const std::function<void()>& call) {
  tessary::platform::Thread other;
  other.Start(call);
  other.Join(INFINITE);
}

// The forking death-test style: the re-running one would give the dying
// child a temporary folder of its own that nothing removes.
TEST(TessaryOwningThreadDeathTest, EntriesCalledOnAnotherThreadAreCaught) {
  tessary::platform::ComPtr<KernelObject> kernel;
  ASSERT_EQ(KernelObject::Create(kernel), S_OK);
  QzTessary::CTaskMgr& taskMgr = kernel->GetTaskMgr();
  QzTessary::CCategoryMgr& categoryMgr = kernel->GetCategoryMgr();
  QzTessary::CP2spDownloadHelper* p2sp = QzTessary::CP2spDownloadHelper::GetInstance();
  int flag = 0;
  ULONG mainCount = 0;
  ULONG fullCount = 0;
  ICategory* root = nullptr;
  // Each row is an entry of a different owning-thread class, and the message
  // must name that entry.
  struct Case {
    const char* entry;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"CTessary::GetProductFlag", [&] { kernel->GetProductFlag(&flag); }},
      {"CTessary::Reserved63", [&] { kernel->Reserved63(); }},
      {"CTaskMgr::GetLoadedObjectCount", [&] { taskMgr.GetLoadedObjectCount(&mainCount, &fullCount); }},
      {"CCategoryMgr::GetRootCategory", [&] { categoryMgr.GetRootCategory(&root); }},
      {"CP2spDownloadHelper::IsSchemaSupported", [&] { p2sp->IsSchemaSupported(u"http://a/"); }},
  };
  for (const Case& c : cases) {
    EXPECT_DEBUG_DEATH(CallOnAnotherThread(c.call), std::string(c.entry) + ".* called on thread") << c.entry;
  }
  // On the owning thread the same entries run.
  EXPECT_EQ(kernel->GetProductFlag(&flag), S_OK);
  EXPECT_EQ(taskMgr.GetLoadedObjectCount(&mainCount, &fullCount), S_OK);
}

}  // namespace
}  // namespace tessary::test
