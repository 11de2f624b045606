/*
 * Turns the row operations on the per-user tables into SQLite statements, each prepared, bound and
 * stepped within one call on the connection given at construction. Delete and the two updates
 * differ only in their head and value binding, and pass through RunForLocalTask, which appends the
 * key condition. VerifyTables builds on ListTables and is separate from the row statements: those
 * simply answer false when a table or column is missing, and the caller decides whether to verify
 * and try again.
 */
#include "kernel/vip/CVipAccelerateTaskMapStorage.h"

#include <algorithm>

#include "foundation/storage/ModuleVersionDef.h"
#include "foundation/storage/ModuleVersionVerifierList.h"
#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/SqliteQuery.h"
#include "foundation/storage/SqliteStatement.h"
#include "foundation/storage/TableVersionVerifier.h"
#include "kernel/vip/IAccelerateTaskMap.h"

using QzCommon::CSqliteDb;
using QzCommon::CSqliteQuery;
using QzCommon::CSqliteStatement;

namespace {

// The four columns that Insert and Select name. The null entry ends the array, which is handed on
// as a bare pointer without a length.
constexpr QzGlobal::TableColumnDef kColumns[] = {
    {u"LocalTaskId", u"BIGINT", 0, 0},
    {u"AccelerateTaskId", u"BIGINT", 0, 0},
    {u"LocalSubFileIndex", u"BIGINT", 0, 0},
    {u"UserData", u"BLOB", 0, 0},
    {nullptr, nullptr, 0, 0},
};
constexpr QzGlobal::VerifierFactoryDef kFactory = {
    &QzGlobal::CreateVerifier<QzGlobal::CTableVersionVerifier>, kColumns};

constexpr char16_t kVerifySavepoint[] = u"TransactionVerifyAccelerateTaskMapTable";

// SQLite integers are signed 64-bit, so the bits are kept and only their reading changes: an id of
// 2^64-2 is stored as -2, and the cast back in Select gives 2^64-2 again.
int64_t Signed(ULONGLONG value) { return static_cast<int64_t>(value); }

// Binds the sub-file index under the same condition by which RunForLocalTask adds its parameter.
// The two tests must stay alike: for ALL_SUB_FILES the SQL has no second key parameter to bind.
bool BindKey(CSqliteStatement& statement, int first_key, ULONGLONG local_task_id,
             ULONGLONG local_sub_file_index) {
  if (!statement.BindInt64(first_key, Signed(local_task_id))) return false;
  return local_sub_file_index == ALL_SUB_FILES ||
         statement.BindInt64(first_key + 1, Signed(local_sub_file_index));
}

}  // namespace

// An empty list can mean either no tables or a query that could not run. A step that fails midway
// ends the loop and keeps the names read so far. The names are copied, so they outlive the query.
std::vector<std::u16string> CVipAccelerateTaskMapStorage::ListTables() const {
  std::vector<std::u16string> names;
  CSqliteQuery query;
  if (!CSqliteDb(db_).PrepareQuery(
          u"SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'AccelerateTaskMap%'",
          query)) {
    return names;  // PrepareQuery has made the first step
  }
  while (!query.IsEndOfRows()) {
    const char16_t* name = nullptr;
    if (query.GetText(0, &name)) names.emplace_back(name);
    if (!query.Next()) break;
  }
  return names;
}

bool CVipAccelerateTaskMapStorage::VerifyTables(ULONGLONG user_id,
                                                const std::u16string& module) const {
  std::vector<std::u16string> names = ListTables();
  // An id of -1 adds no table, so only those already in the database are verified. For other ids
  // the search avoids listing an existing table twice.
  if (user_id != static_cast<ULONGLONG>(-1)) {
    std::u16string own = VipAccelerateTaskMapTable(user_id, module).Name();
    if (std::find(names.begin(), names.end(), own) == names.end()) names.push_back(own);
  }
  // The verifier splices names into its SQL, so it sees only names that are
  // plain identifiers (a negative user id's table cannot be one).
  std::erase_if(names, [](const std::u16string& name) { return !QzCommon::IsPlainIdentifier(name); });
  std::vector<QzGlobal::ModuleVersionDef> modules;
  // The entries point into the strings of `names`, so that vector must not change from here until
  // VerifyAll has returned.
  for (const std::u16string& name : names) modules.push_back({name.c_str(), 1, 1, 0, &kFactory});
  // The verifier list receives only a pointer, so this null entry marks its end.
  modules.push_back({nullptr, 0, 0, 0, nullptr});

  CSqliteDb db(db_);
  // The savepoint groups the changes to all the tables. It is released whatever the outcome, so it
  // does not stay open on the worker's connection.
  db.Exec(std::u16string(u"SAVEPOINT ") + kVerifySavepoint);
  QzGlobal::CModuleVersionVerifierList verifiers(modules.data(), db_, FALSE, u"Module");
  bool verified = verifiers.VerifyAll() != FALSE;
  db.Exec(std::u16string(u"RELEASE ") + kVerifySavepoint);
  return verified;
}

// Four values of similar type are bound by position, so the numbers must follow the column list in
// the SQL: local id first, then server id. The chain stops at the first failure, which includes a
// Prepare against a missing table.
bool CVipAccelerateTaskMapStorage::Insert(const std::u16string& table,
                                          const VipAccelerateTaskMapRow& row) const {
  std::u16string sql = u"INSERT INTO " + QuoteSqlIdentifier(table) +
                       u" (LocalTaskId, AccelerateTaskId, LocalSubFileIndex, UserData) "
                       u"VALUES(?1,?2,?3,?4)";
  CSqliteStatement statement;
  return CSqliteDb(db_).Prepare(sql.c_str(), statement) &&
         statement.BindInt64(1, Signed(row.local_task_id)) &&
         statement.BindInt64(2, Signed(row.server_task_id)) &&
         statement.BindInt64(3, Signed(row.local_sub_file_index)) &&
         statement.BindBlob(4, row.user_data.data(), static_cast<int>(row.user_data.size())) &&
         statement.Step();
}

bool CVipAccelerateTaskMapStorage::Select(const std::u16string& table,
                                          std::vector<VipAccelerateTaskMapRow>& rows) const {
  // Cleared before anything can fail, so a caller may pass the same vector again for a second
  // attempt without doubling rows.
  rows.clear();
  std::u16string sql =
      u"SELECT LocalTaskId, AccelerateTaskId, LocalSubFileIndex, UserData FROM " +
      QuoteSqlIdentifier(table);
  CSqliteQuery query;
  if (!CSqliteDb(db_).PrepareQuery(sql.c_str(), query)) return false;  // and the first step
  while (!query.IsEndOfRows()) {
    VipAccelerateTaskMapRow row;
    int64_t value = 0;  // a NULL column reads as 0
    row.local_task_id = query.GetInt64(0, &value) ? static_cast<ULONGLONG>(value) : 0;
    row.server_task_id = query.GetInt64(1, &value) ? static_cast<ULONGLONG>(value) : 0;
    row.local_sub_file_index = query.GetInt64(2, &value) ? static_cast<ULONGLONG>(value) : 0;
    int size = 0;
    // A NULL or empty blob leaves user_data empty. The bytes are copied because SQLite keeps a
    // column's blob valid only until the next step.
    if (const auto* data = static_cast<const BYTE*>(query.GetBlob(3, &size)); data && size > 0) {
      row.user_data.assign(data, data + size);
    }
    rows.push_back(std::move(row));
    // A failed step answers false but leaves the rows read so far in `rows`.
    if (!query.Next()) return false;
  }
  return true;
}

// `first_key` is the parameter number of LocalTaskId, and the sub-file index takes the next one.
// With 1 the condition reads "LocalTaskId=?1 AND LocalSubFileIndex=?2"; with 2, where ?1 holds the
// value to set, it reads ?2 and ?3. Matching no row still answers true, since the statement ran to
// its end.
template <class BindValue>
bool CVipAccelerateTaskMapStorage::RunForLocalTask(const std::u16string& head, int first_key,
                                                   ULONGLONG local_task_id,
                                                   ULONGLONG local_sub_file_index,
                                                   BindValue bind_value) const {
  // The number is written as a single character, so `first_key` must lie between 1 and 8 for both
  // parameters to be digits.
  std::u16string sql = head + u" WHERE LocalTaskId=?" + static_cast<char16_t>(u'0' + first_key);
  if (local_sub_file_index != ALL_SUB_FILES) {
    // Starting from '1' gives the number after `first_key`: '1' + 2 is '3'. The one-character
    // string is needed because adding a character to a literal would move the pointer instead of
    // appending.
    sql += u" AND LocalSubFileIndex=?" + std::u16string(1, static_cast<char16_t>(u'1' + first_key));
  }
  CSqliteStatement statement;
  return CSqliteDb(db_).Prepare(sql.c_str(), statement) && bind_value(statement) &&
         BindKey(statement, first_key, local_task_id, local_sub_file_index) && statement.Step();
}

// There is no value to set, so the keys start at ?1 and the binder only answers true.
bool CVipAccelerateTaskMapStorage::Delete(const std::u16string& table, ULONGLONG local_task_id,
                                          ULONGLONG local_sub_file_index) const {
  return RunForLocalTask(u"DELETE FROM " + QuoteSqlIdentifier(table), 1, local_task_id,
                         local_sub_file_index, [](CSqliteStatement&) { return true; });
}

// The blob takes ?1, which moves the keys to ?2 and ?3. With ALL_SUB_FILES every row of the local
// task gets the same bytes.
bool CVipAccelerateTaskMapStorage::UpdateUserData(const std::u16string& table,
                                                  ULONGLONG local_task_id,
                                                  ULONGLONG local_sub_file_index,
                                                  const std::vector<BYTE>& user_data) const {
  return RunForLocalTask(u"UPDATE " + QuoteSqlIdentifier(table) + u" SET UserData=?1", 2,
                         local_task_id, local_sub_file_index, [&](CSqliteStatement& statement) {
                           return statement.BindBlob(1, user_data.data(),
                                                     static_cast<int>(user_data.size()));
                         });
}

bool CVipAccelerateTaskMapStorage::UpdateServerTaskId(const std::u16string& table,
                                                      ULONGLONG local_task_id,
                                                      ULONGLONG local_sub_file_index,
                                                      ULONGLONG server_task_id) const {
  return RunForLocalTask(u"UPDATE " + QuoteSqlIdentifier(table) + u" SET AccelerateTaskId=?1", 2,
                         local_task_id, local_sub_file_index, [&](CSqliteStatement& statement) {
                           return statement.BindInt64(1, Signed(server_task_id));
                         });
}
