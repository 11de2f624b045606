/*
 * Holds one prepared statement at a time and turns SQLite result codes into BOOL. Attach hands
 * over a handle, the Bind calls fill its parameters, and Step runs and resets it, so the same
 * handle can be bound and stepped again. lastResult_ keeps the code of the latest bind or step; a
 * bind or step without a statement fails and leaves 0 there.
 */
#include "foundation/storage/SqliteStatement.h"

#include <sqlite3.h>

#include <vector>

namespace QzCommon {

CSqliteStatement::~CSqliteStatement() {
  if (statement_ != nullptr) sqlite3_finalize(statement_);
}

void CSqliteStatement::Attach(sqlite3* db, sqlite3_stmt* statement) {
  // The handle held so far would leak otherwise, so the new one must not be the same handle.
  if (statement_ != nullptr) sqlite3_finalize(statement_);
  db_ = db;
  statement_ = statement;
  lastResult_ = 0;
}

BOOL CSqliteStatement::Step(uint32_t* changes) {
  if (db_ == nullptr || statement_ == nullptr) {
    lastResult_ = 0;
    return FALSE;
  }
  lastResult_ = sqlite3_step(statement_);
  if (lastResult_ != SQLITE_DONE) {
    // The result of this reset is dropped, so lastResult_ keeps the code of the step that failed.
    sqlite3_reset(statement_);
    return FALSE;
  }
  // SQLite updates this count only for INSERT, UPDATE and DELETE, so after a CREATE TABLE it is
  // still that of an earlier change.
  if (changes != nullptr) *changes = static_cast<uint32_t>(sqlite3_changes(db_));
  lastResult_ = sqlite3_reset(statement_);
  return lastResult_ == SQLITE_OK;
}

int CSqliteStatement::Finalize() {
  int result = SQLITE_OK;
  if (statement_ != nullptr) result = sqlite3_finalize(statement_);
  // Cleared so that neither the destructor nor a later Attach finalizes the handle again.
  statement_ = nullptr;
  return result;
}

namespace {
// Common tail of the bind operations.
template <class Bind>
BOOL BindWith(sqlite3_stmt* statement, int& lastResult, Bind bind) {
  if (statement == nullptr) {
    lastResult = 0;
    return FALSE;
  }
  lastResult = bind(statement);
  return lastResult == SQLITE_OK;
}
}  // namespace

BOOL CSqliteStatement::BindInt(int position, int32_t value) {
  return BindWith(statement_, lastResult_, [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, position, value); });
}

BOOL CSqliteStatement::BindInt64(int position, int64_t value) {
  return BindWith(statement_, lastResult_,
                  [&](sqlite3_stmt* s) { return sqlite3_bind_int64(s, position, value); });
}

BOOL CSqliteStatement::BindDouble(int position, double value) {
  return BindWith(statement_, lastResult_,
                  [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, position, value); });
}

BOOL CSqliteStatement::BindText(int position, const char16_t* text, int length) {
  return BindWith(statement_, lastResult_, [&](sqlite3_stmt* s) {
    if (length <= 0) {
      // 0 binds an empty text; a negative length lets SQLite stop at the NUL.
      const char16_t* value = text != nullptr ? text : u"";
      return sqlite3_bind_text16(s, position, value, length, SQLITE_TRANSIENT);
    }
    std::vector<char16_t> copy(text, text + length);
    copy.push_back(u'\0');
    // The size is in bytes: for length 3 the copy has 4 units, so 8 bytes are bound. SQLite copies
    // them before the vector goes away.
    return sqlite3_bind_text16(s, position, copy.data(), static_cast<int>(copy.size() * 2), SQLITE_TRANSIENT);
  });
}

BOOL CSqliteStatement::BindBlob(int position, const void* data, int size) {
  return BindWith(statement_, lastResult_,
                  [&](sqlite3_stmt* s) { return sqlite3_bind_blob(s, position, data, size, SQLITE_TRANSIENT); });
}

BOOL CSqliteStatement::BindNull(int position) {
  return BindWith(statement_, lastResult_, [&](sqlite3_stmt* s) { return sqlite3_bind_null(s, position); });
}

BOOL CSqliteStatement::ClearBindings() {
  return BindWith(statement_, lastResult_, [](sqlite3_stmt* s) { return sqlite3_clear_bindings(s); });
}

int CSqliteStatement::ParameterCount() const {
  return statement_ != nullptr ? sqlite3_bind_parameter_count(statement_) : 0;
}

}  // namespace QzCommon
