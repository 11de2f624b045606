#pragma once

// Databases of stored P2sp tasks for the benchmarks. The kernel writes one
// task itself, so its rows are exactly what its own statements read back;
// copies of those rows, with their own ids and names, are then written with
// SQLite directly, since a million tasks through the kernel would take far
// longer than the start-up they are made to measure.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchKernel.h"

namespace tessary::bench {

// Creates and commits a P2sp task named `name`; answers its id.
uint64_t CreateCommittedTask(BenchKernel& kernel, const std::u16string& name);

// Returns once everything the kernel was asked to store so far is saved: the
// storage worker answers in queue order, after the batch of the answer is
// committed, so a destroy's answer comes after every earlier change.
void WaitUntilSaved(BenchKernel& kernel);

// A kernel folder holding one committed P2sp task, the template row.
void MakeTemplateFolder(const std::filesystem::path& folder);

// Adds `count` copies of the template task to `folder`'s TaskDb.dat in one
// transaction, with ids after the template's and names "task<id>".
void AddStoredCopies(const std::filesystem::path& folder, uint64_t count);

// The ids of the stored tasks, ascending.
std::vector<uint64_t> StoredTaskIds(const std::filesystem::path& folder);

// The columns the name and progress sort keys read from storage.
struct SortColumns {
  uint64_t id = 0;
  std::u16string name;
  int64_t validSize = 0;
  int64_t resourceSize = 0;
};

// Writes the name and the two size columns of each listed stored task in
// one transaction.
void WriteSortColumns(const std::filesystem::path& folder, const std::vector<SortColumns>& tasks);

// The rows of the template as values to bind, and an insert of one task in
// the kernel's tables: the raw-insert baseline of a commit.
class RawTaskInserter {
 public:
  explicit RawTaskInserter(const std::filesystem::path& database);
  ~RawTaskInserter();
  RawTaskInserter(const RawTaskInserter&) = delete;
  RawTaskInserter& operator=(const RawTaskInserter&) = delete;

  // Inserts `count` tasks in transactions of `batch` rows each.
  void Insert(uint64_t count, uint64_t batch);

 private:
  struct State;
  State* state_;
};

// Runs `sql` on `database`, stepping every row and reading each column, a
// text in UTF-16 and anything else as an integer: the raw scan the start-up
// load is held against. Answers the rows.
uint64_t ScanRows(const std::filesystem::path& database, const std::string& sql);

}  // namespace tessary::bench
