#pragma once
// Fixtures shared by the command framework's tests: a driver that owns the
// notify window, a recording observer, a completion callback interface, and
// a serial test command whose behaviour each test sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/command/CommandFlags.h"
#include "foundation/command/CommandMergingSimpleT.h"
#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandMgrDriver.h"
#include "foundation/command/CommandMgrObserver.h"
#include "foundation/command/NotifyWindow.h"
#include "foundation/command/SerialCommand.h"
#include "foundation/command/SerialCommandProcessor.h"
#include "platform/message/MessageLoop.h"
#include "platform/thread/Event.h"
#include "platform/thread/ThreadId.h"
#include "platform/thread/WaitableObject.h"

namespace command_test {

using namespace QzGlobal;

inline constexpr DWORD kPumpTimeoutMs = 10000;

inline bool PumpUntil(const std::function<bool()>& done) { return tessary::platform::RunUntil(done, kPumpTimeoutMs); }

// Waits for another thread's progress without dispatching anything, so
// results stay undelivered.
inline bool WaitWithoutPumping(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPumpTimeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Hands a command just made with new to its first owner; tests keep the raw
// pointer to watch a command they gave away.
template <class Cmd>
std::unique_ptr<Cmd> Owned(Cmd* command) {
  return std::unique_ptr<Cmd>(command);
}

// True when a message waits in this thread's queue.
inline bool MessageWaiting() {
  MSG msg;
  return PeekMessage(&msg, PM_NOREMOVE) != FALSE;
}

// What happened, in order, from any thread.
class Log {
 public:
  void Add(const std::string& entry) {
    std::lock_guard lock(lock_);
    entries_.push_back(entry);
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(lock_);
    return entries_;
  }
  size_t Count(const std::string& entry) const {
    std::lock_guard lock(lock_);
    return static_cast<size_t>(std::count(entries_.begin(), entries_.end(), entry));
  }
  bool Has(const std::string& entry) const { return Count(entry) != 0; }
  // Entries starting with `prefix`, in order.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : Entries()) {
      if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    }
    return found;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> entries_;
};

// Owns the notify window and hands its messages to the command manager.
class TestDriver : public CCommandMgrDriver, public CMessageMap {
 public:
  CNotifyWindow* GetNotifyWindow() override { return windowAvailable ? &window : nullptr; }
  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override {
    return manager != nullptr && manager->ProcessWindowMessage(hwnd, message, wParam, lParam, result, mapId);
  }

  CNotifyWindow window{this};
  CCommandMgr* manager = nullptr;
  std::atomic<bool> windowAvailable{true};
};

class RecordingObserver : public CCommandMgrObserver {
 public:
  void OnStarted() override { ++started; }
  void OnStopping() override {
    ++stopping;
    if (onStopping) onStopping();
  }
  void OnCommandPosted(CCommand*, BOOL merged) override { posted.push_back(merged); }
  void OnCommandResult(CCommand*, HRESULT result) override { results.push_back(result); }
  void OnCommandError(CCommand*) override { ++errors; }

  int started = 0;
  int stopping = 0;
  int errors = 0;
  std::vector<BOOL> posted;
  std::vector<HRESULT> results;
  std::function<void()> onStopping;
};

// The completion callback interface of the test commands.
inline constexpr IID IID_ITestDoneCallback = tessary::platform::MakeGuid("{0D7C5E61-9B2A-4C3D-8E1F-2A3B4C5D6E7F}");

struct ITestDoneCallback : IUnknown {
  virtual HRESULT OnDone(IUnknown* source, HRESULT result, DWORD cookie) = 0;

 protected:
  ~ITestDoneCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITestDoneCallback>) { return IID_ITestDoneCallback; }

inline constexpr GUID TEST_SERIAL_COMMAND_GUID =
    tessary::platform::MakeGuid("{6A1E08C4-3B51-4F0B-9D6E-1C2B3A4D5E6F}");
inline constexpr GUID OTHER_SERIAL_COMMAND_GUID =
    tessary::platform::MakeGuid("{6A1E08C4-3B51-4F0B-9D6E-1C2B3A4D5E70}");

// A serial command that logs "run:", "done:" (with the thread it ran on) and
// "deleted:" entries under its name. It may block in Execute until its gate
// or the stop event is set, and may answer FALSE from Execute.
template <GUID Guid>
class TestSerialCommandT : public CCommandMergingSimpleT<CCommandShimT<CSerialCommand, Guid>> {
 public:
  TestSerialCommandT(std::string name, Log* log, DWORD flags = 0) : name_(std::move(name)), log_(log), flags_(flags) {}
  ~TestSerialCommandT() override { log_->Add("deleted:" + name_); }

  DWORD GetFlags() const override { return flags_; }
  BOOL Execute() override {
    log_->Add("run:" + name_);
    running = true;
    if (gate != nullptr) {
      tessary::platform::WaitableObject* handles[] = {gate, this->GetProcessor()->GetStopEvent()};
      tessary::platform::WaitForAny(handles, INFINITE);
    }
    if (whileRunning) whileRunning(this);
    return executeResult;
  }
  BOOL Merge(CCommand* command) override {
    if (beforeMerge) beforeMerge();
    return CCommandMergingSimpleT<CCommandShimT<CSerialCommand, Guid>>::Merge(command);
  }
  BOOL MustFollow(const CCommand& held) const override { return mustFollow && mustFollow(held) ? TRUE : FALSE; }
  HRESULT OnResult(HRESULT result) override {
    log_->Add("done:" + name_);
    if (GetCurrentThreadId() != ownerThread_) log_->Add("wrong-thread:" + name_);
    lastResult = result;
    if (onResult) onResult(this);
    return result;
  }

  tessary::platform::Event* gate = nullptr;
  BOOL executeResult = TRUE;
  std::atomic<bool> running{false};
  HRESULT lastResult = E_NOTIMPL;
  std::function<void(TestSerialCommandT*)> whileRunning;  // on the worker
  std::function<void(TestSerialCommandT*)> onResult;      // on the owning thread
  std::function<void()> beforeMerge;                      // on the owning thread
  std::function<bool(const CCommand&)> mustFollow;         // on the owning thread

 private:
  const std::string name_;
  Log* const log_;
  const DWORD flags_;
  const DWORD ownerThread_ = GetCurrentThreadId();
};

using TestSerialCommand = TestSerialCommandT<TEST_SERIAL_COMMAND_GUID>;
using OtherSerialCommand = TestSerialCommandT<OTHER_SERIAL_COMMAND_GUID>;

// Registers a new processor with `manager` and borrows it; null when refused.
template <typename Processor, typename... Args>
Processor* AddNewProcessor(CCommandMgr& manager, Args&&... args) {
  auto processor = std::make_unique<Processor>(&manager, std::forward<Args>(args)...);
  Processor* borrowed = processor.get();
  return manager.AddProcessor(processor) ? borrowed : nullptr;
}

// A started command manager with one serial processor taking every serial
// command, on the test's own thread.
class CommandMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver.window.Create());
    manager = std::make_unique<CCommandMgr>(&driver);
    driver.manager = manager.get();
    manager->SetObserver(&observer);
    serial = AddNewProcessor<CSerialCommandProcessor>(*manager, &SERIAL_COMMAND_GUID);
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(manager->Start());
  }
  void TearDown() override {
    manager.reset();
    driver.manager = nullptr;
    driver.window.Destroy();
  }

  TestSerialCommand* NewCommand(const std::string& name, DWORD flags = 0) {
    return new TestSerialCommand(name, &log, flags);
  }

  Log log;
  TestDriver driver;
  RecordingObserver observer;
  std::unique_ptr<CCommandMgr> manager;
  CSerialCommandProcessor* serial = nullptr;
  tessary::platform::Event gate{tessary::platform::EventReset::kManual};
};

}  // namespace command_test
