/*
 * Compares the module versions a program declares with those stored in a version table, and writes
 * the differences back. Load reads the stored rows into infos_; GetVersion and
 * GetCompatibleVersion answer from there, and WriteModuleRow uses the same map to choose between
 * insert, update, delete and nothing. Load must succeed before any write, which also ensures that
 * the table name has been checked before it is spliced into SQL.
 */
#include "foundation/storage/DbModuleInfoHelper.h"

#include <sqlite3.h>

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/SqliteQuery.h"

namespace QzGlobal {

CDbModuleInfoHelper::CDbModuleInfoHelper(const ModuleVersionDef* modules, sqlite3* db, BOOL ownsConnection,
                                         std::u16string tableName)
    : modules_(modules), db_(db), ownsConnection_(ownsConnection), tableName_(std::move(tableName)) {}

CDbModuleInfoHelper::~CDbModuleInfoHelper() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // statements.
  for (auto& statement : rowStatements_) statement.reset();
  if (ownsConnection_) QzCommon::CSqliteDb(db_).Close();
}

const ModuleVersionDef* CDbModuleInfoHelper::FindModule(const char16_t* name) const {
  // The array ends at a row with a null name; a null array counts as empty.
  for (const ModuleVersionDef* row = modules_; row != nullptr && row->name != nullptr; ++row)
    if (std::u16string_view(row->name) == name) return row;
  return nullptr;
}

BOOL CDbModuleInfoHelper::Load() {
  infos_.clear();
  loaded_ = FALSE;
  if (!QzCommon::IsPlainIdentifier(tableName_)) return FALSE;
  std::u16string names;
  for (const ModuleVersionDef* row = modules_; row != nullptr && row->name != nullptr; ++row) {
    if (row->flags & MODULE_ROW_NOT_LOADED) continue;
    // Names are placed between quotes in the SQL text, not bound, so anything but a plain
    // identifier stops the load.
    if (!QzCommon::IsPlainIdentifier(row->name)) return FALSE;
    if (!names.empty()) names += u",";
    names += u"'" + std::u16string(row->name) + u"'";
  }
  QzCommon::CSqliteDb db(db_);
  tablePresent_ = db.TableExists(tableName_);
  // "No such table" and "could not find out" both give FALSE; only the last result tells them
  // apart.
  if (!tablePresent_ && db.LastResult() != SQLITE_OK) return FALSE;
  // Nothing to ask for is still a successful load: the modules then read as version -1.
  if (names.empty() || !tablePresent_) {
    loaded_ = TRUE;
    return TRUE;
  }
  std::u16string sql = u"SELECT Name,Version,CompatibleVersion FROM " + tableName_ + u" WHERE Name IN (" + names + u")";
  QzCommon::CSqliteQuery query;
  if (!db.PrepareQuery(sql.c_str(), query)) {
    // A version table of fewer than three columns cannot answer the query;
    // it is dropped and made anew at the first write. Any other failure is
    // passed on.
    QzCommon::CSqliteStatement shape;
    std::u16string all = u"SELECT * FROM " + tableName_;
    // Three or more columns mean the query failed for some other reason, so the table is kept and
    // the load fails.
    if (!db.Prepare(all.c_str(), shape) || sqlite3_column_count(shape.Handle()) >= 3) return FALSE;
    shape.Finalize();
    if (!db.Exec(u"DROP TABLE " + tableName_)) return FALSE;
    tablePresent_ = FALSE;
    loaded_ = TRUE;
    return TRUE;
  }
  while (!query.IsEndOfRows()) {
    const char16_t* name = nullptr;
    if (query.ColumnType(0) == SQLITE_TEXT && query.GetText(0, &name) && name[0] != u'\0') {
      // These stay -1, the value for "no version", if a column cannot be read.
      int64_t version = -1;
      int64_t compatible = -1;
      query.GetInt64(1, &version);
      query.GetInt64(2, &compatible);
      infos_[name] = {static_cast<int32_t>(version), static_cast<int32_t>(compatible), FALSE, nullptr};
    }
    if (!query.Next()) return FALSE;
  }
  loaded_ = TRUE;
  return TRUE;
}

int32_t CDbModuleInfoHelper::GetVersion(const char16_t* name, int32_t* declared) const {
  const ModuleVersionDef* row = FindModule(name);
  // The declared version is filled in even when nothing is stored; -1 stands for an undeclared
  // module here, and for an absent or deleted row in the result.
  if (declared != nullptr) *declared = row != nullptr ? row->version : -1;
  auto found = infos_.find(name);
  return found == infos_.end() || found->second.deleted ? -1 : found->second.version;
}

int32_t CDbModuleInfoHelper::GetCompatibleVersion(const char16_t* name, int32_t* declared) const {
  const ModuleVersionDef* row = FindModule(name);
  if (declared != nullptr) *declared = row != nullptr ? row->compatibleVersion : -1;
  auto found = infos_.find(name);
  return found == infos_.end() || found->second.deleted ? -1 : found->second.compatibleVersion;
}

// Prepares each kind of statement on first use and keeps it for later rows. The placeholders mean
// the same in all five: ?1 name, ?2 version, ?3 compatible version.
BOOL CDbModuleInfoHelper::RunRowStatement(RowStatement which, const ModuleVersionDef* row) {
  auto& statement = rowStatements_[which];
  if (!statement) {
    static const char16_t* const kHeads[kRowStatementCount][2] = {
        {u"INSERT INTO ", u" VALUES(?1,?2,?3)"},
        {u"DELETE FROM ", u" WHERE Name=?1"},
        {u"UPDATE ", u" SET Version=?2,CompatibleVersion=?3 WHERE Name=?1"},
        {u"UPDATE ", u" SET Version=?2 WHERE Name=?1"},
        {u"UPDATE ", u" SET CompatibleVersion=?3 WHERE Name=?1"},
    };
    std::u16string sql = kHeads[which][0] + tableName_ + kHeads[which][1];
    auto prepared = std::make_unique<QzCommon::CSqliteStatement>();
    if (!QzCommon::CSqliteDb(db_).Prepare(sql.c_str(), *prepared)) return FALSE;
    statement = std::move(prepared);
  }
  // Module names are stored as plain texts, without a trailing U+0000.
  if (!statement->ClearBindings() || !statement->BindText(1, row->name, -1)) return FALSE;
  // SQLite reports the highest placeholder number, not how many occur: the compatible-only update
  // gives 3 although it has no ?2, hence the extra tests on `which`.
  int count = statement->ParameterCount();
  if (count >= 2 && which != kUpdateCompatible && !statement->BindInt(2, row->version)) return FALSE;
  if (count >= 3 && which != kUpdateVersion && !statement->BindInt(3, row->compatibleVersion)) return FALSE;
  return statement->Step();
}

BOOL CDbModuleInfoHelper::WriteModuleRow(const char16_t* name) {
  const ModuleVersionDef* row = FindModule(name);
  if (!loaded_ || row == nullptr) return FALSE;
  // Comes before the flag checks, so the table is created even for a module whose own row is never
  // written.
  if (!tablePresent_) {
    if (!QzCommon::CSqliteDb(db_).Exec(u"CREATE TABLE " + tableName_ +
                                       u" (Name TEXT,Version INTEGER,CompatibleVersion INTEGER)"))
      return FALSE;
    tablePresent_ = TRUE;
  }
  if (row->flags & MODULE_ROW_NEVER_WRITTEN) return TRUE;
  auto found = infos_.find(name);
  BOOL ok = TRUE;
  if (row->flags & MODULE_ROW_REMOVED) {
    // Absence from infos_ proves there is no row only if Load asked for this name. For a row it
    // left out, the DELETE runs anyway.
    bool loadedAndAbsent = !(row->flags & MODULE_ROW_NOT_LOADED) && found == infos_.end();
    if (loadedAndAbsent || (found != infos_.end() && found->second.deleted)) return TRUE;
    ok = RunRowStatement(kDelete, row);
  } else if (found != infos_.end()) {
    // Stored 3/2 against declared 4/2 changes only the version, so kUpdateVersion runs; equal
    // pairs write nothing.
    bool versionDiffers = found->second.version != row->version;
    bool compatibleDiffers = found->second.compatibleVersion != row->compatibleVersion;
    if (versionDiffers && compatibleDiffers)
      ok = RunRowStatement(kUpdateBoth, row);
    else if (versionDiffers)
      ok = RunRowStatement(kUpdateVersion, row);
    else if (compatibleDiffers)
      ok = RunRowStatement(kUpdateCompatible, row);
    else
      return TRUE;
  } else {
    ok = RunRowStatement(kInsert, row);
  }
  // Updated only after success, so a failed write can be tried again and picks the same statement.
  // A removed module stays as a deleted entry, which reads as -1 and makes a second call return
  // early.
  if (ok) infos_[name] = {row->version, row->compatibleVersion, (row->flags & MODULE_ROW_REMOVED) ? TRUE : FALSE, row};
  return ok;
}

}  // namespace QzGlobal
