#pragma once
// A started command manager with the storage processor over a real task
// database in the test's folder, driven from the test's own thread, and a
// storage command whose statements each test gives.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandMgrDriver.h"
#include "foundation/command/NotifyWindow.h"
#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "platform/message/MessageLoop.h"
#include "platform/thread/Event.h"
#include "tests/foundation/storage/StorageTestDb.h"

namespace storage_test {

using namespace QzGlobal;

inline constexpr DWORD kPumpTimeoutMs = 20000;

// Owns the notify window and hands its messages to the command manager.
class Driver : public CCommandMgrDriver, public CMessageMap {
 public:
  CNotifyWindow* GetNotifyWindow() override { return &window; }
  BOOL ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override {
    return manager != nullptr && manager->ProcessWindowMessage(hwnd, message, wParam, lParam, result, mapId);
  }
  CNotifyWindow window{this};
  CCommandMgr* manager = nullptr;
};

// Inserts Configuration rows (statement 204), one parameter per key; may
// wait for a gate before it runs, setting `reached` once it waits. Its
// outcome lands in `outcome`.
class InsertCommand : public CSimpleStorageStatementSerialCommand {
 public:
  InsertCommand(std::vector<std::string> keys, HRESULT* outcome, tessary::platform::Event* gate = nullptr,
                tessary::platform::Event* reached = nullptr)
      : outcome_(outcome), gate_(gate), reached_(reached) {
    for (const std::string& key : keys) {
      auto parameter = std::make_unique<CStorageStatementParameter>(204);
      parameter->Values().SetString(0, std::u16string(key.begin(), key.end()));
      parameter->Values().SetInt64(1, 1);
      parameter->Values().SetString(2, u"");
      AppendStatementParameter(std::move(parameter));
    }
  }
  BOOL Execute() override {
    if (reached_ != nullptr) reached_->Set();
    if (gate_ != nullptr) gate_->Wait(INFINITE);
    return CSimpleStorageStatementSerialCommand::Execute();
  }

 protected:
  void OnComplete(HRESULT result) override {
    if (outcome_ != nullptr) *outcome_ = result;
  }

 private:
  HRESULT* const outcome_;
  tessary::platform::Event* const gate_;
  tessary::platform::Event* const reached_;
};

// An insert that then reports its own savepoint as lost to the processor,
// as a command whose savepoint failed to close would.
class LosingInsert : public InsertCommand {
 public:
  using InsertCommand::InsertCommand;
  BOOL Execute() override {
    BOOL ok = InsertCommand::Execute();
    static_cast<CStorageSerialCommandProcessor*>(GetProcessor())->OnSavepointLost(this);
    return ok;
  }
};

inline constexpr HRESULT kPending = static_cast<HRESULT>(0x7FFFFFFF);

class StorageProcessorTest : public ::testing::Test {
 protected:
  explicit StorageProcessorTest(const char* vfs = nullptr) : file_("TaskDb.dat", vfs) {}

  void SetUp() override {
    statements_.Open(file_.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
    ASSERT_TRUE(driver_.window.Create());
    manager_ = std::make_unique<CCommandMgr>(&driver_);
    driver_.manager = manager_.get();
    auto processor = std::make_unique<CStorageSerialCommandProcessor>(manager_.get(), &statements_);
    processor_ = processor.get();
    ASSERT_TRUE(manager_->AddProcessor(processor));
    ASSERT_TRUE(manager_->Start());
  }
  void TearDown() override {
    manager_.reset();
    driver_.manager = nullptr;
    driver_.window.Destroy();
  }

  // Posts an insert of `keys`; its outcome is written to the returned slot.
  // With `gate`, the command holds the worker until the gate is set.
  HRESULT* Post(std::vector<std::string> keys, tessary::platform::Event* gate = nullptr) {
    outcomes_.push_back(std::make_unique<HRESULT>(kPending));
    HRESULT* slot = outcomes_.back().get();
    EXPECT_EQ(manager_->ExecuteCommand(std::make_unique<InsertCommand>(std::move(keys), slot, gate, gate ? &reached_ : nullptr)),
              S_OK);
    return slot;
  }
  // Posts and pumps until it is delivered.
  HRESULT Run(std::vector<std::string> keys) {
    HRESULT* slot = Post(std::move(keys));
    EXPECT_TRUE(PumpUntil([&] { return *slot != kPending; }));
    return *slot;
  }
  bool PumpUntil(const std::function<bool()>& done) { return tessary::platform::RunUntil(done, kPumpTimeoutMs); }
  // Waits (without delivering anything) until the gated command holds the
  // worker, so the commands posted next all queue behind it.
  bool WaitForGate() { return reached_.Wait(kPumpTimeoutMs) == WAIT_OBJECT_0; }
  bool PumpUntilIdle() {
    return PumpUntil([&] { return !manager_->IsBusy(); });
  }
  // Stops with `queued` writes queued behind a command that holds the worker
  // until the stop, giving the worker `stopWaitMs` to run them.
  void StopWithQueuedWrites(int queued, DWORD stopWaitMs) {
    ASSERT_EQ(Run({"warm"}), S_OK);
    Post({"h1"}, manager_->GetStopEvent());
    ASSERT_TRUE(WaitForGate());
    for (int i = 0; i < queued; ++i) Post({"q" + std::to_string(i)});
    processor_->SetStopWaitMs(stopWaitMs);
    manager_->Stop();
  }
  int64_t Rows(const std::string& key) {
    return file_.QueryInt("SELECT COUNT(*) FROM Configuration WHERE KeyName LIKE '" + key + "_'");
  }

  tessary::test::StorageTestDb file_;
  QzTessary::CTessaryStorageStatementMgr statements_;
  Driver driver_;
  std::unique_ptr<CCommandMgr> manager_;
  CStorageSerialCommandProcessor* processor_ = nullptr;
  tessary::platform::Event gate_{tessary::platform::EventReset::kManual};
  tessary::platform::Event reached_{tessary::platform::EventReset::kManual};
  std::vector<std::unique_ptr<HRESULT>> outcomes_;
};

}  // namespace storage_test
