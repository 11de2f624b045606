#pragma once
// The one place where SQL runs against the task database: one statement
// object per entry of a statement table, addressed by id; lazy table
// verification before the first statement or on the first failure; the map
// from logical to physical table names; transaction ids for savepoints.
//
// Threads: Open, Close and Abandon on the owning thread while no worker runs
// (Abandon also while one that was let go may still run);
// everything else on the storage worker, except NewTransactionId and
// FreeTransactionId (any thread: the id table has its own lock) and
// GetVerificationState (any thread, once the command that verified has come
// back through the command framework).

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/command/HandleTableT.h"
#include "foundation/storage/StorageStatementDef.h"
#include "foundation/storage/StorageStatementParameter.h"

struct sqlite3;

namespace QzGlobal {

class CStorageStatement;

class CStorageStatementMgr {
 public:
  enum VerificationState { kNotVerified = 0, kVerified = 1, kVerificationFailed = 2 };

  CStorageStatementMgr();
  CStorageStatementMgr(const CStorageStatementMgr&) = delete;
  CStorageStatementMgr& operator=(const CStorageStatementMgr&) = delete;
  virtual ~CStorageStatementMgr();

  // The base verifies nothing and answers TRUE.
  virtual BOOL VerifyTables() { return TRUE; }

  // Keeps the connection (closed by Close when `ownsConnection`), sets
  // "PRAGMA journal_mode = PERSIST" and makes one statement object per row.
  // Prepares nothing.
  void Open(sqlite3* db, BOOL ownsConnection, const StorageStatementDef* statements,
            const StorageConstantDef* constants);
  // Runs the statement the parameter names. FALSE for an unknown id. A
  // failure before verification ran verifies and tries once more, starting
  // from the rows the parameter held before the first try. A manipulation
  // that changed no row runs the parameter's fallback, if it has one.
  BOOL Execute(CStorageStatementParameter* parameter);
  // Runs VerifyTables once: state 1 when it passed, 2 when it failed.
  // Answers TRUE in both cases.
  BOOL VerifyTablesOnce();
  int GetVerificationState() const { return verificationState_.load(); }

  // A new savepoint number (never 0), or 0 when the table is full.
  DWORD NewTransactionId();
  // FALSE for 0 or an id that was not allocated.
  BOOL FreeTransactionId(DWORD id);

  // The physical name mapped to a logical table name, or null.
  const char16_t* LookupTableName(const char16_t* logical) const;
  // Only names of [A-Za-z0-9_] are taken; FALSE otherwise.
  BOOL SetTableName(const char16_t* logical, const char16_t* physical);
  const StorageConstantDef* FindConstant(std::u16string_view name) const;

  // While set, every manipulation fails without running (the storage worker
  // sets it while the transaction state is unknown). Storage worker only.
  void SetWritesRefused(BOOL refused) { writesRefused_ = refused; }
  BOOL AreWritesRefused() const { return writesRefused_; }

  // Deletes the statement objects, then closes the connection when owned.
  void Close();
  // Instead of Close, when the storage worker was let go while it may still
  // run statements: the connection and the statement objects stay open for
  // good (they leak), and neither Close nor the destructor frees them. Touches
  // nothing the worker reads. The manager is not opened again.
  void Abandon() { abandoned_ = true; }

  sqlite3* GetConnection() const { return db_; }

  // Timing of one execution, in time-stamp ticks, recorded in the shared
  // statistics section (sections 7-9 and the last id) when it is open.
  uint64_t ReadTimestamp() const;
  void RecordExecution(int32_t id, uint64_t ticks);

 private:
  // Owning thread at Open/Close, storage worker in between.
  sqlite3* db_ = nullptr;
  BOOL ownsConnection_ = FALSE;
  const StorageConstantDef* constants_ = nullptr;
  std::vector<std::unique_ptr<CStorageStatement>> statements_;
  std::map<std::u16string, std::u16string> tableNames_;
  BOOL writesRefused_ = FALSE;

  // Owning thread only.
  bool abandoned_ = false;

  // Written by the worker, read on the owning thread after a hand-over.
  std::atomic<int> verificationState_{kNotVerified};

  // Any thread; locked inside.
  CHandleTableT<DWORD> transactionIds_;
};

}  // namespace QzGlobal
