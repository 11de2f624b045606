/*
 * Builds large task databases cheaply and reads them back with plain SQLite. The kernel creates
 * and saves one task; the SQLite code then finds that row by its highest TaskId and multiplies it
 * under the ids that follow, in both task tables. The column lists come from the database itself,
 * so a copy carries whatever columns the kernel's schema has. The free functions each open and
 * close their own connection, while RawTaskInserter keeps one, with its prepared inserts, for its
 * whole life.
 */
#include "bench/StoredTasks.h"

#include <sqlite3.h>

#include <vector>

#include "tests/host/TaskMgrCallbacks.h"
#include "tessary/IP2spTask.h"
#include "tessary/ITaskBasic.h"

namespace tessary::bench {

namespace fs = std::filesystem;

namespace {

// A task has one row in each of these tables under the same TaskId. Both ways of copying loop over
// this list, so a table missing here would leave the copies without their row in it.
constexpr const char* kTaskTables[] = {"TaskBase", "P2spTask"};

sqlite3* Open(const fs::path& database) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error here, instead of a new empty database
  // that would fail later with a less telling message.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Fail("opening " + database.string() + ": " + sqlite3_errmsg(db));
  }
  // The kernel may be writing to the same file while a bench reads it.
  sqlite3_busy_timeout(db, 10000);
  return db;
}

void Execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    Fail(sql + ": " + (error != nullptr ? error : "?"));
  }
}

// The caller owns the statement and must finalize it before sqlite3_close, which refuses to close
// a connection that still has statements.
sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    Fail(sql + ": " + sqlite3_errmsg(db));
  }
  return statement;
}

// Takes the task with the highest id as the template, which leaves all ids above it free for
// copies. The template must be stored already: on an empty table MAX still gives one row, a NULL
// that reads as 0.
int64_t TemplateId(sqlite3* db) {
  sqlite3_stmt* statement = Prepare(db, "SELECT MAX(TaskId) FROM TaskBase");
  if (sqlite3_step(statement) != SQLITE_ROW) Fail("reading the template task");
  const int64_t id = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return id;
}

std::vector<std::string> ColumnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> columns;
  sqlite3_stmt* statement = Prepare(db, "PRAGMA table_info(" + table + ")");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    // Column 1 of table_info is the column's name. SQLite's text lasts only until the next step,
    // so it is copied into a string.
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
  }
  sqlite3_finalize(statement);
  return columns;
}

// "?1" for the id column, "'task' || ?1" for the name, the column itself
// otherwise: a copy of the template row under a new id.
std::string CopySelect(const std::vector<std::string>& columns) {
  std::string list;
  for (const std::string& column : columns) {
    if (!list.empty()) list += ",";
    // The table's column order is kept because the INSERT names no columns. TaskId, Type, Name
    // become "?1,Type,'task' || ?1", and with ?1 bound to 8 the copy is named task8.
    list += column == "TaskId" ? "?1" : column == "Name" ? "'task' || ?1" : column;
  }
  return list;
}

}  // namespace

uint64_t CreateCommittedTask(BenchKernel& kernel, const std::u16string& name) {
  // Counts across all kernels of the process, so that no two tasks share a URL.
  static int serial = 0;
  const std::string url = "http://downloads.invalid/file" + std::to_string(++serial) + ".bin";
  BSTR urlText = kernel.AllocString(std::u16string(url.begin(), url.end()));
  const std::string downloads = BenchDownloadFolder().string();
  BSTR folder = kernel.AllocString(std::u16string(downloads.begin(), downloads.end()));
  BSTR nameText = kernel.AllocString(name);
  BSTR none = kernel.AllocString(u"");
  IP2spTask* task = nullptr;
  HRESULT hr = kernel.TaskMgr()->CreateP2spTask(urlText, nullptr, folder, nameText, none, 0, 0, &task);
  // Freed before the result is looked at, so success and failure take the same path.
  for (BSTR text : {urlText, folder, nameText, none}) kernel.FreeString(text);
  if (FAILED(hr)) Fail("CreateP2spTask", hr);
  hr = task->Commit();
  if (FAILED(hr)) Fail("Commit", hr);
  ITaskBasic* basic = nullptr;
  ULONGLONG id = 0;
  if (FAILED(task->GetBasic(&basic)) || FAILED(basic->GetId(&id))) Fail("reading a task's id");
  // No reference is kept; callers that need the task again look it up by the returned id.
  basic->Release();
  task->Release();
  return id;
}

void WaitUntilSaved(BenchKernel& kernel) {
  // The barrier exists only to be destroyed. Its row has to go, as TemplateId would otherwise take
  // it, with its higher id, for the template.
  const uint64_t id = CreateCommittedTask(kernel, u"barrier");
  ITaskBasic* basic = nullptr;
  HRESULT hr = kernel.TaskMgr()->GetTaskFromId(id, &basic);
  if (FAILED(hr)) Fail("GetTaskFromId", hr);
  test::DestroyAnswer answer;
  hr = kernel.TaskMgr()->DestroyTaskAsync(&basic, 1, TFDO_Keep, &answer, 0);
  if (FAILED(hr)) Fail("DestroyTaskAsync", hr);
  // The answer object is on this stack, so the function must not return before the kernel has
  // called it.
  kernel.PumpUntil([&] { return answer.done; });
  basic->Release();
  if (answer.code != S_OK) Fail("the barrier's destroy", answer.code);
}

void MakeTemplateFolder(const fs::path& folder) {
  BenchKernel kernel;
  kernel.Start(folder);
  CreateCommittedTask(kernel, u"template");
  // The copies are made from the file, not through the kernel, so the template's row has to be
  // written before the folder is used.
  WaitUntilSaved(kernel);
  kernel.Stop();
}

void AddStoredCopies(const fs::path& folder, uint64_t count) {
  sqlite3* db = Open(folder / "TaskDb.dat");
  const int64_t templateId = TemplateId(db);
  // One transaction for both tables: outside one, SQLite would commit every single insert by
  // itself.
  Execute(db, "BEGIN");
  for (const char* table : kTaskTables) {
    sqlite3_stmt* copy = Prepare(db, std::string("INSERT INTO ") + table + " SELECT " +
                                         CopySelect(ColumnsOf(db, table)) + " FROM " + table + " WHERE TaskId=?2");
    for (uint64_t index = 1; index <= count; ++index) {
      // With template id 1 and a count of 3 the copies get 2, 3 and 4, the same ids in each table.
      sqlite3_bind_int64(copy, 1, templateId + static_cast<int64_t>(index));
      sqlite3_bind_int64(copy, 2, templateId);
      if (sqlite3_step(copy) != SQLITE_DONE) Fail(std::string("copying into ") + table + ": " + sqlite3_errmsg(db));
      // A stepped statement must be reset before new values can be bound to it.
      sqlite3_reset(copy);
    }
    sqlite3_finalize(copy);
  }
  Execute(db, "COMMIT");
  sqlite3_close(db);
}

std::vector<uint64_t> StoredTaskIds(const fs::path& folder) {
  sqlite3* db = Open(folder / "TaskDb.dat");
  sqlite3_stmt* statement = Prepare(db, "SELECT TaskId FROM TaskBase ORDER BY TaskId");
  std::vector<uint64_t> ids;
  while (sqlite3_step(statement) == SQLITE_ROW) ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(statement, 0)));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ids;
}

void WriteSortColumns(const fs::path& folder, const std::vector<SortColumns>& tasks) {
  sqlite3* db = Open(folder / "TaskDb.dat");
  Execute(db, "BEGIN");
  sqlite3_stmt* update =
      Prepare(db, "UPDATE TaskBase SET Name=?2,TotalReceiveValidSize=?3,ResourceSize=?4 WHERE TaskId=?1");
  for (const SortColumns& task : tasks) {
    sqlite3_bind_int64(update, 1, static_cast<int64_t>(task.id));
    // The length is in bytes, not characters. SQLITE_STATIC makes SQLite use the caller's text
    // without copying it, which holds because the vector outlives the step.
    sqlite3_bind_text16(update, 2, task.name.data(), static_cast<int>(task.name.size() * sizeof(char16_t)),
                        SQLITE_STATIC);
    sqlite3_bind_int64(update, 3, task.validSize);
    sqlite3_bind_int64(update, 4, task.resourceSize);
    // An UPDATE that matches no row still ends with SQLITE_DONE, so the change count is what
    // catches an id that is not stored.
    if (sqlite3_step(update) != SQLITE_DONE || sqlite3_changes(db) != 1) {
      Fail("writing the sort columns of task " + std::to_string(task.id));
    }
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
  Execute(db, "COMMIT");
  sqlite3_close(db);
}

struct RawTaskInserter::State {
  sqlite3* db = nullptr;
  int64_t nextId = 0;
  // Per table: the insert and the template row's values.
  std::vector<sqlite3_stmt*> inserts;
  // In the same order as the inserts. The values are owned copies, freed in the destructor.
  std::vector<std::vector<sqlite3_value*>> rows;
};

RawTaskInserter::RawTaskInserter(const fs::path& database) : state_(new State) {
  state_->db = Open(database);
  state_->nextId = TemplateId(state_->db) + 1;
  for (const char* table : kTaskTables) {
    const std::vector<std::string> columns = ColumnsOf(state_->db, table);
    sqlite3_stmt* read = Prepare(state_->db, std::string("SELECT * FROM ") + table + " WHERE TaskId=?1");
    // No id has been handed out yet, so one below nextId is still the template's.
    sqlite3_bind_int64(read, 1, state_->nextId - 1);
    if (sqlite3_step(read) != SQLITE_ROW) Fail(std::string("reading the template row of ") + table);
    std::vector<sqlite3_value*> row;
    std::string places;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
      // A column's value belongs to the read statement and ends with it; the duplicate can be
      // bound for as long as the inserter lives.
      row.push_back(sqlite3_value_dup(sqlite3_column_value(read, column)));
      places += (column == 0 ? "?" : ",?");
    }
    sqlite3_finalize(read);
    state_->rows.push_back(std::move(row));
    state_->inserts.push_back(Prepare(state_->db, std::string("INSERT INTO ") + table + " VALUES(" + places + ")"));
  }
}

RawTaskInserter::~RawTaskInserter() {
  for (sqlite3_stmt* insert : state_->inserts) sqlite3_finalize(insert);
  for (auto& row : state_->rows) {
    for (sqlite3_value* value : row) sqlite3_value_free(value);
  }
  sqlite3_close(state_->db);
  delete state_;
}

// A batch counts tasks, each a row in both tables: 5 tasks in batches of 2 make transactions of 2,
// 2 and 1. The batch must be at least 1, since with 0 the outer loop would never advance.
void RawTaskInserter::Insert(uint64_t count, uint64_t batch) {
  for (uint64_t done = 0; done < count;) {
    Execute(state_->db, "BEGIN");
    for (uint64_t inBatch = 0; inBatch < batch && done < count; ++inBatch, ++done) {
      const int64_t id = state_->nextId++;
      for (size_t table = 0; table < state_->inserts.size(); ++table) {
        sqlite3_stmt* insert = state_->inserts[table];
        const auto& row = state_->rows[table];
        // Parameters count from 1, columns from 0. This also binds the template's own TaskId, so
        // the bind of the new id has to stay after the loop.
        for (size_t column = 0; column < row.size(); ++column) {
          sqlite3_bind_value(insert, static_cast<int>(column) + 1, row[column]);
        }
        // TaskId is the first column of both tables.
        sqlite3_bind_int64(insert, 1, id);
        if (sqlite3_step(insert) != SQLITE_DONE) Fail(std::string("raw insert: ") + sqlite3_errmsg(state_->db));
        sqlite3_reset(insert);
      }
    }
    Execute(state_->db, "COMMIT");
  }
}

uint64_t ScanRows(const fs::path& database, const std::string& sql) {
  sqlite3* db = Open(database);
  sqlite3_stmt* statement = Prepare(db, sql);
  uint64_t rows = 0;
  int64_t sum = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ++rows;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      // A text as the kernel reads one: in UTF-16.
      if (sqlite3_column_type(statement, column) == SQLITE_TEXT) {
        // The text is fetched before its length, so that the conversion to UTF-16 is done when the
        // bytes are counted.
        sum += sqlite3_column_text16(statement, column) != nullptr ? sqlite3_column_bytes16(statement, column) : 0;
      } else {
        sum += sqlite3_column_int64(statement, column);
      }
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // The sum keeps the reads from being optimised away.
  return sum == INT64_MIN ? 0 : rows;
}

}  // namespace tessary::bench
