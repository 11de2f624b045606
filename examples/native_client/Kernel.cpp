/*
 * Starts and stops the kernel by pairing asynchronous calls with waits: KernelSink turns events
 * into flags, and Kernel pumps messages until the flag it needs is set. Stop uses kernel_ without
 * a test, so Start must have got as far as creating it.
 */
#include "Kernel.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "tessary/TessaryModule.h"

namespace tessary::example {

namespace {

// Applies to each wait, so Stop, which has two, can take about twice as long.
constexpr auto kKernelWait = std::chrono::seconds(30);

// Answers once the engine's queue has run everything posted before it: the
// engine's shut-down is queued behind "Uninitialized".
class QueueBarrier final : public StackComObject<ITessaryRequestDefaultListenPortCallback> {
 public:
  HRESULT Complete(ITessary*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  bool done = false;
};

}  // namespace

HRESULT KernelSink::OnInitialized(ITessary*) {
  initialized = true;
  return S_OK;
}

HRESULT KernelSink::OnUninitialized(ITessary*) {
  uninitialized = true;
  return S_OK;
}

HRESULT KernelSink::OnFatalError(ITessary*, LONG code) {
  std::fprintf(stderr, "\nkernel: fatal error %d\n", static_cast<int>(code));
  return S_OK;
}

HRESULT Kernel::Start(const std::filesystem::path& folder) {
  IClassFactory* factory = nullptr;
  HRESULT hr = DllGetClassObject(CLSID_Tessary, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, IID_ITessary, reinterpret_cast<void**>(kernel_.Out()));
  factory->Release();
  if (FAILED(hr)) return hr;
  // Attached before the initialisation so that its OnInitialized is not missed.
  kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_));
  const std::string text = folder.string();
  hr = kernel_->InitializeInitially(std::u16string(text.begin(), text.end()).c_str());
  if (SUCCEEDED(hr)) hr = kernel_->InitializeAsync(0, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (!RunUntil([&] { return sink_.initialized; }, kKernelWait)) return E_FAIL;
  return kernel_->GetTaskMgr(taskMgr_.Out());
}

bool Kernel::Stop() {
  taskMgr_.Reset();
  kernel_->Uninitialize();
  QueueBarrier barrier;
  // The barrier is posted only once uninitialized is set; posted earlier, it could complete ahead
  // of the engine's shut-down.
  const bool stopped = RunUntil([&] { return sink_.uninitialized; }, kKernelWait) &&
                       SUCCEEDED(kernel_->RequestDefaultListenPortAsync(&barrier, 0)) &&
                       RunUntil([&] { return barrier.done; }, kKernelWait);
  // Detaching goes through kernel_, so it comes before the Reset.
  kernel_->DetachEvent(static_cast<ITessaryEvent*>(&sink_));
  kernel_.Reset();
  return stopped;
}

}  // namespace tessary::example
