// A client's start-up load of the stored tasks through the kernel's task
// manager: the load runs on the kernel's own storage and completes once; a
// later request completes before it returns.

#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

class LoadCallback final : public ITaskMgrLoadInitiallyCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ITaskMgrLoadInitiallyCallback) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITaskMgrLoadInitiallyCallback*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }  // lives on the test's stack
  ULONG Release() override { return 1; }
  HRESULT ItemLoaded(ITaskMgr*, ULONG, ITaskBasic*) override {
    ++items;
    return S_OK;
  }
  HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) override {
    completions.push_back(result);
    sources.push_back(source);
    EXPECT_EQ(cookie, 11u);
    return S_OK;
  }
  int items = 0;
  std::vector<HRESULT> completions;
  std::vector<ITaskMgr*> sources;
};

TEST_F(KernelTest, AClientLoadsTheStoredTasksThroughTheTaskManager) {
  Start();
  ITaskMgr* taskMgr = nullptr;
  ASSERT_EQ(kernel_->GetTaskMgr(&taskMgr), S_OK);
  platform::ComPtr<ITaskMgr> held;
  held.Attach(taskMgr);
  LoadCallback callback;
  ASSERT_EQ(taskMgr->LoadInitiallyAsync(&callback, 11), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !callback.completions.empty(); }));
  EXPECT_EQ(callback.completions, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(callback.sources.front(), taskMgr);
  EXPECT_EQ(callback.items, 0);
  EXPECT_TRUE(kernel_->GetTaskMgr().IsLoadedInitially());

  EXPECT_EQ(taskMgr->LoadInitiallyAsync(&callback, 11), S_FALSE);
  EXPECT_EQ(callback.completions, (std::vector<HRESULT>{S_OK, S_OK}));
}

}  // namespace
}  // namespace tessary::test
