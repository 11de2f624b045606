#pragma once
// A prepared SQLite statement with typed binding and the non-query step.
// Plain value object: it does not own the connection, only the statement,
// which it finalizes when destroyed. Used by one thread at a time (the thread
// that holds the connection: the storage worker once the kernel has started).

#include <cstdint>

#include "tessary/WinTypes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace QzCommon {

class CSqliteDb;

class CSqliteStatement {
 public:
  CSqliteStatement() = default;
  CSqliteStatement(const CSqliteStatement&) = delete;
  CSqliteStatement& operator=(const CSqliteStatement&) = delete;
  virtual ~CSqliteStatement();

  // Runs a statement that yields no rows. Any result other than SQLITE_DONE
  // (SQLITE_ROW included) resets the statement and fails. On SQLITE_DONE
  // stores the changed-row count when `changes` is given, resets, and
  // succeeds when the reset does.
  BOOL Step(uint32_t* changes = nullptr);

  // Finalizes and clears the handle; returns the finalize result.
  virtual int Finalize();

  // Positions from 1. Data is copied (SQLITE_TRANSIENT).
  BOOL BindInt(int position, int32_t value);
  BOOL BindInt64(int position, int64_t value);
  BOOL BindDouble(int position, double value);
  // `length` > 0: the text and one U+0000 after it are stored (the stored
  // form of every kernel text). 0: an empty text. < 0: up to the first NUL,
  // without a terminator. The terminator is written from a copy, so `text`
  // need not hold a NUL at `length`.
  BOOL BindText(int position, const char16_t* text, int length);
  BOOL BindBlob(int position, const void* data, int size);
  BOOL BindNull(int position);
  // Drops every binding, so a reused statement never runs with old values.
  BOOL ClearBindings();
  // The largest ?N the statement uses; 0 without a statement.
  int ParameterCount() const;

  sqlite3_stmt* Handle() const { return statement_; }
  sqlite3* Connection() const { return db_; }
  int LastResult() const { return lastResult_; }
  BOOL IsPrepared() const { return statement_ != nullptr; }

 protected:
  friend class CSqliteDb;
  // Called by CSqliteDb::Prepare.
  virtual void Attach(sqlite3* db, sqlite3_stmt* statement);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  int lastResult_ = 0;
};

// The binding non-query of the storage layer is the plain statement.
using CSqliteBindingManipulation = CSqliteStatement;

}  // namespace QzCommon
