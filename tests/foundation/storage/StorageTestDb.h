#pragma once
// A real SQLite database in the test's own folder, with every statement the
// connection runs captured through sqlite3_trace_v2.

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tessary::test {

class StorageTestDb {
 public:
  // Opens (creating) `name` in a fresh temporary folder, through the VFS
  // named `vfs` (null: the default one).
  explicit StorageTestDb(const std::string& name = "TaskDb.dat", const char* vfs = nullptr);
  ~StorageTestDb();
  StorageTestDb(const StorageTestDb&) = delete;
  StorageTestDb& operator=(const StorageTestDb&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::filesystem::path& Path() const { return path_; }
  // Closes and opens the same file again.
  void Reopen();

  // Runs SQL and fails the test on error.
  void Exec(const std::string& sql);
  // The first column of the first row as text ("" when none).
  std::string QueryText(const std::string& sql);
  int64_t QueryInt(const std::string& sql);

  // Captured statement texts (expanded SQL), oldest first; any thread.
  std::vector<std::string> Trace() const;
  void ClearTrace();
  // Captured texts that start with `prefix`.
  std::vector<std::string> TraceStartingWith(const std::string& prefix) const;

  // Hands the handle over (the caller closes it); the destructor then
  // leaves it alone.
  sqlite3* Release();

 private:
  static int OnTrace(unsigned type, void* self, void* statement, void* text);
  void Open();

  std::filesystem::path path_;
  const char* vfs_;
  sqlite3* db_ = nullptr;
  mutable std::mutex lock_;
  std::vector<std::string> trace_;
};

}  // namespace tessary::test
