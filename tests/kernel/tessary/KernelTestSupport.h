/*
 * Gives kernel tests recorders for events and callbacks, and a fixture that runs a kernel against
 * a scripted engine. The recorders keep what they are told in plain vectors, which a test reads
 * once the messages have been pumped. SetUp puts the engine in scripted mode before it makes the
 * kernel and attaches the sink; Start then runs both initialisation phases, and Tick feeds in
 * timer messages without waiting for real time. TearDown shuts the kernel down while the recorders
 * still exist. Both recorders count references but do not delete themselves.
 */
#pragma once

// What the kernel object's tests share: a sink that records every kernel
// event it is offered (answering only the interfaces it is told to), a
// recording initialise callback, and a fixture that brings a kernel up in a
// fresh folder against the engine stand-in in scripted mode.

#include <filesystem>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessary/TessaryEvents.h"
#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/engine/AQDLTaskManager.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/tessary/CTessary.h"
#include "platform/com/ComObject.h"
#include "platform/message/MessageLoop.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/sdk/engine/BrevixLibrary.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::test {

// A sink of the nine kernel event interfaces; it answers those whose ids
// it was given (all by default) and writes one line per event into `log`.
class RecordingSink final : public ITessaryEvent,
                            public ITessaryDownloadCrashEvent,
                            public ITessaryGlobalDownloadSpeedEvent,
                            public ITessaryGlobalUploadSpeedEvent,
                            public ITessaryDownloadBandwidthEvent,
                            public ITessaryUploadBandwidthEvent,
                            public ITessaryFlowRateEvent,
                            public ITessaryBandwidthEvent,
                            public ITessaryZuzezoduDavErrorEvent {
 public:
  static std::vector<IID> AllInterfaces() {
    return {IID_ITessaryEvent,
            IID_ITessaryDownloadCrashEvent,
            IID_ITessaryGlobalDownloadSpeedEvent,
            IID_ITessaryGlobalUploadSpeedEvent,
            IID_ITessaryDownloadBandwidthEvent,
            IID_ITessaryUploadBandwidthEvent,
            IID_ITessaryFlowRateEvent,
            IID_ITessaryBandwidthEvent,
            IID_ITessaryZuzezoduDavErrorEvent};
  }

  // A shorter list makes the sink act as a client that knows fewer interfaces, so a test can see
  // which events still reach it.
  explicit RecordingSink(std::vector<IID> answered = AllInterfaces()) : answered_(std::move(answered)) {}

  std::vector<std::string> log;
  // The same ids also go into `log` as text; here they can be compared as numbers and in order.
  std::vector<LONG> propertyIds;
  BOOL veto = FALSE;

  // Compares whole lines, so an event with an argument must be named with it: "FlowRate 4" does
  // not count "FlowRate 5".
  size_t Count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // IUnknown is answered even when `answered_` is empty. The class inherits IUnknown once
    // through each event interface, so the cast must name one path, and using the same one each
    // time keeps the object's COM identity stable.
    if (iid == IID_IUnknown) *object = static_cast<ITessaryEvent*>(this);
    if (std::find(answered_.begin(), answered_.end(), iid) != answered_.end()) {
      // Each interface is a separate base subobject with its own address. The cast picks the right
      // one; storing plain `this` in the void pointer would give the caller the wrong vtable.
      if (iid == IID_ITessaryEvent) *object = static_cast<ITessaryEvent*>(this);
      if (iid == IID_ITessaryDownloadCrashEvent) *object = static_cast<ITessaryDownloadCrashEvent*>(this);
      if (iid == IID_ITessaryGlobalDownloadSpeedEvent) *object = static_cast<ITessaryGlobalDownloadSpeedEvent*>(this);
      if (iid == IID_ITessaryGlobalUploadSpeedEvent) *object = static_cast<ITessaryGlobalUploadSpeedEvent*>(this);
      if (iid == IID_ITessaryDownloadBandwidthEvent) *object = static_cast<ITessaryDownloadBandwidthEvent*>(this);
      if (iid == IID_ITessaryUploadBandwidthEvent) *object = static_cast<ITessaryUploadBandwidthEvent*>(this);
      if (iid == IID_ITessaryFlowRateEvent) *object = static_cast<ITessaryFlowRateEvent*>(this);
      if (iid == IID_ITessaryBandwidthEvent) *object = static_cast<ITessaryBandwidthEvent*>(this);
      if (iid == IID_ITessaryZuzezoduDavErrorEvent) *object = static_cast<ITessaryZuzezoduDavErrorEvent*>(this);
    }
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  // Starts at 0 because the owner holds no counted reference, so any value above 0 is a reference
  // that a client still keeps.
  ULONG References() const { return refs_; }

  HRESULT OnInitialized(ITessary*) override { return Log("Initialized"); }
  HRESULT OnUninitializing(ITessary*) override { return Log("Uninitializing"); }
  HRESULT OnUninitialized(ITessary*) override { return Log("Uninitialized"); }
  // The flag is left out of the line, so becoming busy and becoming idle give two equal entries.
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return Log("BusyStateChanged"); }
  HRESULT OnFatalError(ITessary*, LONG code) override { return Log("FatalError " + std::to_string(code)); }
  HRESULT OnPropertyChanged(ITessary*, LONG id) override {
    propertyIds.push_back(id);
    return Log("PropertyChanged " + std::to_string(id));
  }
  HRESULT OnCrashed(ITessary*, BOOL* cancel) override {
    // Without a veto `*cancel` is not written, so the value the caller put there stands.
    if (veto) *cancel = TRUE;
    return Log("Crashed");
  }
  HRESULT OnRestarting(ITessary*) override { return Log("Restarting"); }
  HRESULT OnRestarted(ITessary*) override { return Log("Restarted"); }
  HRESULT OnGlobalDownloadSpeedChanged(ITessary*, LONG mask) override {
    return Log("GlobalDownloadSpeed " + std::to_string(mask));
  }
  HRESULT OnGlobalUploadSpeedChanged(ITessary*, LONG mask) override {
    return Log("GlobalUploadSpeed " + std::to_string(mask));
  }
  HRESULT OnDownloadBandwidthChanged(ITessary*) override { return Log("DownloadBandwidth"); }
  HRESULT OnUploadBandwidthChanged(ITessary*) override { return Log("UploadBandwidth"); }
  HRESULT OnFlowRateChanged(ITessary*, LONG mask) override { return Log("FlowRate " + std::to_string(mask)); }
  HRESULT OnChanged(ITessary*, LONG mask) override { return Log("Bandwidth " + std::to_string(mask)); }
  HRESULT OnErrorFlagChanged(ITessary*, LONG) override { return Log("ErrorFlag"); }

 private:
  // Every handler returns through here, so the kernel always gets S_OK from an event. Neither the
  // log nor the count is locked: events are expected on one thread.
  HRESULT Log(std::string line) {
    log.push_back(std::move(line));
    return S_OK;
  }

  std::vector<IID> answered_;
  ULONG refs_ = 0;
};

// Records every Complete of the kernel's callback interfaces.
class RecordingCallback final : public ITessaryInitializeCallback,
                                public ITessaryRequestDefaultListenPortCallback,
                                public ITessary3RequestHistoricalMaxDownloadSpeedCallback,
                                public ITessaryOnGetFilePlayURL {
 public:
  // Both vectors grow by one in each Complete, so equal indexes belong to the same call.
  std::vector<HRESULT> results;
  std::vector<ULONG> cookies;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ITessaryInitializeCallback)
      *object = static_cast<ITessaryInitializeCallback*>(this);
    if (iid == IID_ITessaryRequestDefaultListenPortCallback)
      *object = static_cast<ITessaryRequestDefaultListenPortCallback*>(this);
    if (iid == IID_ITessary3RequestHistoricalMaxDownloadSpeedCallback)
      *object = static_cast<ITessary3RequestHistoricalMaxDownloadSpeedCallback*>(this);
    if (iid == IID_ITessaryOnGetFilePlayURL) *object = static_cast<ITessaryOnGetFilePlayURL*>(this);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  ULONG References() const { return refs_; }

  // One override serves every base that declares this signature. The vectors do not show which
  // interface was called, so a test tells requests apart by their cookies.
  HRESULT Complete(ITessary*, HRESULT result, ULONG cookie) override {
    results.push_back(result);
    cookies.push_back(cookie);
    return S_OK;
  }
  // The int and the BSTR are neither recorded nor freed here.
  HRESULT Complete(ITessary*, HRESULT result, int, BSTR, ULONG cookie) override {
    results.push_back(result);
    cookies.push_back(cookie);
    return S_OK;
  }

 private:
  ULONG refs_ = 0;
};

using KernelObject = tessary::platform::ComObject<QzTessary::CTessary>;

inline tessary::platform::ComPtr<KernelObject> NewKernel() {
  tessary::platform::ComPtr<KernelObject> kernel;
  // ASSERT_ macros need a function returning void, so a failed Create is reported here and the
  // pointer is returned as it stands.
  EXPECT_EQ(KernelObject::Create(kernel), S_OK);
  return kernel;
}

inline std::u16string FolderText(const std::filesystem::path& folder) {
  std::u8string text = folder.u8string();
  // Widens each UTF-8 byte to one char16_t without decoding it; a two-byte character would turn
  // into two unrelated units.
  return std::u16string(text.begin(), text.end());  // test folders are ASCII
}

// A kernel brought up in a fresh folder against the stand-in engine.
class KernelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.Control(kBrevixScripted), 0);
    folder_ = MakeTempDir("kernel");
    kernel_ = NewKernel();
    // The cast picks one of the sink's many IUnknown paths, as a bare `&sink_` would be ambiguous.
    ASSERT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_)), S_OK);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when the kernel may not have
    // been made.
    if (kernel_) kernel_->Uninitialize();
    kernel_.Reset();
    // What the engine still holds comes back, so nothing queued outlives the test.
    if (QzTessary::AQDL_IsWorkerStarted()) Drain();
  }

  // Both phases; returns once "Initialized" has fired.
  void Start(int flags = 0) {
    // A failed ASSERT_ in this helper returns from the helper alone; the test body goes on unless
    // it checks for the failure.
    ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
    // The 7 is the cookie to look for in `callback_.cookies`.
    ASSERT_EQ(kernel_->InitializeAsync(flags, &callback_, 7), S_OK);
    // InitializeAsync returns before the kernel has started, so the thread's messages must be
    // pumped until it has.
    ASSERT_TRUE(PumpUntil([&] { return kernel_->IsStarted() == TRUE; }));
  }

  // One tick of the 500 ms timer, as the notify window delivers it.
  void Tick() {
    LRESULT result = 0;
    kernel_->ProcessWindowMessage(nullptr, WM_TIMER, kernel_->GetTimerId(), 0, result, 0);
  }

  // An engine task made and started through the adapter; its engine handle.
  uint32_t StartEngineTask() {
    // Goes straight to the adapter, past the kernel. The id is the adapter's and is usable at
    // once; the engine's own handle is asked for after Drain, when the queued create and start
    // have been carried out.
    uint32_t id = 0;
    auto save = FolderText(folder_) + u"/";
    QzTessary::AQDL_CreateP2spTask(u"http://example.invalid/file.bin", u"", u"", save.c_str(), u"file.bin", &id);
    QzTessary::AQDL_StartTask(id);
    Drain();
    return QzTessary::AQDLTaskManager::Instance().GetHandle(id);
  }

  BrevixLibrary engine_;
  std::filesystem::path folder_;
  RecordingSink sink_;
  RecordingCallback callback_;
  // Declared last and so destroyed first, which keeps the sink and callback alive for as long as
  // the kernel may hold them.
  tessary::platform::ComPtr<KernelObject> kernel_;
};

}  // namespace tessary::test
