#pragma once

// One kernel object as a host runs it: made by the library's class factory,
// started in a folder with its events counted, and stopped the way a host
// that goes on afterwards stops it, waiting for the engine's shut-down too.
// Failures are gtest failures; callers wrap Start and Stop in
// ASSERT_NO_FATAL_FAILURE.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tessary/ITessary.h"
#include "tessary/TessaryEvents.h"
#include "tests/host/KernelLibrary.h"
#include "examples/native_client/StackComObject.h"

namespace tessary::test {

// Counts the kernel's life-cycle events.
class LifecycleSink final : public example::StackComObject<ITessaryEvent> {
 public:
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

  int initialized = 0;
  int uninitialized = 0;
  int fatalErrors = 0;
};

// Answers once the engine's queue has run everything posted before the
// request: the kernel's requests of this kind pass through that queue.
class QueueBarrier final : public example::StackComObject<ITessaryRequestDefaultListenPortCallback> {
 public:
  HRESULT Complete(ITessary*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  bool done = false;
};

class HostKernel {
 public:
  explicit HostKernel(const KernelLibrary& library) : library_(library) {}
  HostKernel(const HostKernel&) = delete;
  HostKernel& operator=(const HostKernel&) = delete;

  // A new kernel object, initialised in `folder`.
  void Start(const std::filesystem::path& folder) {
    kernel_ = library_.CreateKernel();
    ASSERT_NE(kernel_, nullptr);
    sink_.initialized = sink_.uninitialized = sink_.fatalErrors = 0;
    ASSERT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_)), S_OK);
    const std::string text = folder.string();
    ASSERT_EQ(kernel_->InitializeInitially(std::u16string(text.begin(), text.end()).c_str()), S_OK);
    ASSERT_EQ(kernel_->InitializeAsync(0, nullptr, 0), S_OK);
    ASSERT_TRUE(library_.PumpUntil([&] { return sink_.initialized == 1; }));
  }

  // Uninitialises the kernel and lets the last reference go.
  void Stop() {
    ASSERT_NE(kernel_, nullptr);
    EXPECT_EQ(kernel_->Uninitialize(), S_OK) << "changes answered before the stop were left unstored";
    EXPECT_TRUE(library_.PumpUntil([&] { return sink_.uninitialized == 1; }));
    // The engine's shut-down is queued behind the event; a host that goes on
    // waits for it as any host would, through the queue itself.
    QueueBarrier barrier;
    ASSERT_EQ(kernel_->RequestDefaultListenPortAsync(&barrier, 0), S_OK);
    EXPECT_TRUE(library_.PumpUntil([&] { return barrier.done; }));
    EXPECT_EQ(barrier.references, 0u);
    EXPECT_EQ(sink_.fatalErrors, 0);
    kernel_->DetachEvent(static_cast<ITessaryEvent*>(&sink_));
    EXPECT_EQ(kernel_->Release(), 0u);
    kernel_ = nullptr;
    EXPECT_EQ(sink_.references, 0u) << "the kernel let the host's sink go";
  }

  ITessary* operator->() const { return kernel_; }

 private:
  const KernelLibrary& library_;
  LifecycleSink sink_;
  ITessary* kernel_ = nullptr;
};

}  // namespace tessary::test
