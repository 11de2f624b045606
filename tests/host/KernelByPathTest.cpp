// The kernel as a host drives it: loaded by path, made through its class
// factory, started in a folder of its own, stopped, and started again in the
// same folder by a new kernel object, with the host pumping the messages.

#include <string>

#include <gtest/gtest.h>

#include "tessary/TessaryEvents.h"
#include "tests/host/KernelLibrary.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {
namespace {

// Counts the life-cycle events; lives on the test's stack.
class LifecycleSink final : public ITessaryEvent {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ITessaryEvent) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITessaryEvent*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  HRESULT OnInitialized(ITessary*) override {
    ++initialized;
    return S_OK;
  }
  HRESULT OnUninitializing(ITessary*) override { return S_OK; }
  HRESULT OnUninitialized(ITessary*) override {
    ++uninitialized;
    return S_OK;
  }
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return S_OK; }
  HRESULT OnFatalError(ITessary*, LONG) override {
    ++fatalErrors;
    return S_OK;
  }
  HRESULT OnPropertyChanged(ITessary*, LONG) override { return S_OK; }

  ULONG references = 0;
  int initialized = 0;
  int uninitialized = 0;
  int fatalErrors = 0;
};

// Answers once the engine's queue has run everything posted before the
// request: the kernel's requests of this kind pass through that queue.
class QueueBarrier final : public ITessaryRequestDefaultListenPortCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_ITessaryRequestDefaultListenPortCallback) {
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT Complete(ITessary*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }

  ULONG references = 0;
  bool done = false;
};

std::u16string FolderText(const std::filesystem::path& folder) {
  const std::string text = folder.string();
  return std::u16string(text.begin(), text.end());
}

// One kernel from start to stop in `folder`.
void RunKernelOnce(const KernelLibrary& library, const std::filesystem::path& folder) {
  ITessary* kernel = library.CreateKernel();
  ASSERT_NE(kernel, nullptr);
  LifecycleSink sink;
  ASSERT_EQ(kernel->AttachEvent(static_cast<ITessaryEvent*>(&sink)), S_OK);
  ASSERT_EQ(kernel->InitializeInitially(FolderText(folder).c_str()), S_OK);
  ASSERT_EQ(kernel->InitializeAsync(0, nullptr, 0), S_OK);
  ASSERT_TRUE(library.PumpUntil([&] { return sink.initialized == 1; }));
  BSTR stored = nullptr;
  ASSERT_EQ(kernel->GetStoragePath(&stored), S_OK);
  EXPECT_NE(stored, nullptr);
  kernel->Uninitialize();
  EXPECT_TRUE(library.PumpUntil([&] { return sink.uninitialized == 1; }));
  // The engine's shut-down is queued behind the event; a host that goes on
  // waits for it as any host would, through the queue itself.
  QueueBarrier barrier;
  ASSERT_EQ(kernel->RequestDefaultListenPortAsync(&barrier, 0), S_OK);
  EXPECT_TRUE(library.PumpUntil([&] { return barrier.done; }));
  EXPECT_EQ(barrier.references, 0u);
  EXPECT_EQ(sink.fatalErrors, 0);
  kernel->DetachEvent(static_cast<ITessaryEvent*>(&sink));
  EXPECT_EQ(kernel->Release(), 0u);
  EXPECT_EQ(sink.references, 0u) << "the kernel let the host's sink go";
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
