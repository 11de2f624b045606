/*
 * Opens a SQLite file in a temporary folder and registers a trace callback that appends the SQL
 * text of statements run on the connection to a list. Tests run their own SQL through the handle
 * or the query helpers, then read the list back. A mutex guards the list, because statements may
 * run on another thread.
 */
#include "tests/foundation/storage/StorageTestDb.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace tessary::test {

StorageTestDb::StorageTestDb(const std::string& name, const char* vfs)
    : path_(MakeTempDir("db") / name), vfs_(vfs) {
  Open();
}

StorageTestDb::~StorageTestDb() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

void StorageTestDb::Open() {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs_);
  if (rc != SQLITE_OK) ADD_FAILURE() << "open failed: " << rc;
  // As a database the kernel creates through sqlite3_open16.
  sqlite3_exec(db_, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr);
  // Tracing belongs to the connection, so each open registers it again; texts captured before a
  // reopen stay in the list.
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StorageTestDb::OnTrace, this);
}

void StorageTestDb::Reopen() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
  Open();
}

// The trace callback stays registered with this object as its context, so the object must outlive
// statements run on the released handle.
sqlite3* StorageTestDb::Release() {
  sqlite3* db = db_;
  db_ = nullptr;
  return db;
}

int StorageTestDb::OnTrace(unsigned, void* self, void* statement, void* text) {
  auto* db = static_cast<StorageTestDb*>(self);
  // A text starting with '-', such as the "--" comment SQLite passes for a trigger, is replaced by
  // the statement's own SQL, where parameters stay as ?1.
  const char* sql = static_cast<const char*>(text);
  // Statements inside sqlite3_exec arrive with their text; prepared ones
  // are shown with their bound values, which the tests do not need.
  std::string line = sql != nullptr && sql[0] != '-' ? sql : sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  std::lock_guard lock(db->lock_);
  db->trace_.push_back(line);
  return 0;
}

void StorageTestDb::Exec(const std::string& sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
  sqlite3_free(error);
}

// A failed prepare or step also gives "", without failing the test.
std::string StorageTestDb::QueryText(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
    result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  return result;
}

int64_t StorageTestDb::QueryInt(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  int64_t result = -999;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    result = sqlite3_column_int64(statement, 0);
  else
    ADD_FAILURE() << "query failed: " << sql << ": " << sqlite3_errmsg(db_);
  sqlite3_finalize(statement);
  return result;
}

std::vector<std::string> StorageTestDb::Trace() const {
  std::lock_guard lock(lock_);
  return trace_;
}

void StorageTestDb::ClearTrace() {
  std::lock_guard lock(lock_);
  trace_.clear();
}

std::vector<std::string> StorageTestDb::TraceStartingWith(const std::string& prefix) const {
  std::vector<std::string> matching;
  // Trace() takes the lock and returns a copy; holding the non-recursive lock_ here would
  // deadlock.
  for (const std::string& line : Trace())
    if (line.rfind(prefix, 0) == 0) matching.push_back(line);
  return matching;
}

}  // namespace tessary::test
