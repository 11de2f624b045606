#pragma once
// Takes the result rows of a query in place of the parameter's row list, so
// a caller that reads many rows of known columns keeps them in records of
// its own, without one value object per column. Filled on the storage
// worker and read by its owner after delivery, ordered like the parameter
// it serves (the command hand-over), so nothing here is locked.

#include <cstddef>
#include <cstdint>

struct sqlite3_stmt;

namespace QzGlobal {

// The columns of the current result row. Valid only during the
// CStorageRowSink::Append call it is given to.
class CStorageResultColumns {
 public:
  explicit CStorageResultColumns(sqlite3_stmt* statement) : statement_(statement) {}
  // A null column reads 0, a text or double as SQLite converts it.
  int64_t Int64(int column) const;

 private:
  sqlite3_stmt* const statement_;
};

class CStorageRowSink {
 public:
  virtual ~CStorageRowSink() = default;
  // One result row, in result order.
  virtual void Append(const CStorageResultColumns& row) = 0;
  virtual size_t Count() const = 0;
  // Drops the rows past `count` (a retried read starts where the first began).
  virtual void Truncate(size_t count) = 0;
};

}  // namespace QzGlobal
