#pragma once

// A task manager over a real task database in the test's temporary folder,
// with the storage worker running and the notify window pumped by
// platform::RunUntil: the fixture of the load tests.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/command/CommandMgr.h"
#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "platform/com/EmbeddedObject.h"
#include "platform/message/MessageLoop.h"
#include "platform/time/ScopedClock.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tests/foundation/storage/StorageTestDb.h"
#include "tests/support/UncountedSink.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {

inline constexpr DWORD kLoadPumpTimeoutMs = 20000;

// A clock whose counter moves 20 microseconds at every read, as if each
// stored row cost that much to handle.
class SteppingClock final : public platform::Clock {
 public:
  ULONGLONG TickCount64() override { return counter_.load() / 1'000'000; }
  ULONGLONG TimeStampCounter() override { return counter_ += 20'000; }
  LONGLONG SystemTimeMs() override { return static_cast<LONGLONG>(TickCount64()); }

 private:
  std::atomic<ULONGLONG> counter_{1'000'000'000};
};

class LoadDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    statements_.Open(db_.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
    ASSERT_TRUE(statements_.VerifyTablesOnce());
    taskBase_ = TableNamed("TaskBase");
    ASSERT_FALSE(taskBase_.empty());
    ASSERT_TRUE(commandDriver_.window.Create());
    commandMgr_ = std::make_unique<QzGlobal::CCommandMgr>(&commandDriver_);
    commandDriver_.manager = commandMgr_.get();
    auto storage = std::make_unique<QzGlobal::CStorageSerialCommandProcessor>(commandMgr_.get(), &statements_);
    ASSERT_TRUE(commandMgr_->AddProcessor(storage));
    ASSERT_TRUE(commandMgr_->Start());
    taskDriver_.commandMgr = commandMgr_.get();
    taskMgr_.SetDriver(&taskDriver_);
    QzTessary::CTaskBasic::SetTaskMgr(&taskMgr_);
  }
  void TearDown() override {
    taskMgr_.GetTaskCache().Clear();
    QzTessary::CTaskBasic::SetTaskMgr(nullptr);
    commandMgr_.reset();
    commandDriver_.manager = nullptr;
    commandDriver_.window.Destroy();
  }

  // The versioned name of the table `prefix`.
  std::string TableNamed(const std::string& prefix) {
    return db_.QueryText("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '" + prefix + "%'");
  }
  QzTessary::CTaskBasic* Cached(uint64_t id) {
    return dynamic_cast<QzTessary::CTaskBasic*>(taskMgr_.GetTaskCache().FindTask(id));
  }

  StorageTestDb db_;
  QzTessary::CTessaryStorageStatementMgr statements_;
  std::string taskBase_;
  TestCommandMgrDriver commandDriver_;
  std::unique_ptr<QzGlobal::CCommandMgr> commandMgr_;
  TestTaskMgrDriver taskDriver_;
  platform::EmbeddedObject<QzTessary::CTaskMgr> taskMgr_;
};

}  // namespace tessary::test
