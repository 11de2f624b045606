/*
 * Brings one module's table in line with its column definitions through SQL text built from them.
 * Probe is the common judge: a created or rebuilt table is accepted only once its stored columns
 * match. CreateIfMissing works on the plain module name, while AddMissingColumns and Recreate go
 * through PhysicalName, which differs under the fallback flag. These three report what they did
 * through BOOL out parameters, and FALSE from them means the step failed.
 */
#include "foundation/storage/TableVersionVerifier.h"

#include <sqlite3.h>

#include "foundation/storage/ModuleVersionVerifierList.h"
#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/SqliteQuery.h"

namespace QzGlobal {

namespace {
// Column names compare as SQL compares identifiers: ASCII case ignored.
bool SameColumnName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only a to z fold, so Url equals URL, while letters outside ASCII must match exactly.
    char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
    char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - 32 : b[i];
    if (x != y) return false;
  }
  return true;
}
}  // namespace

CTableVersionVerifier::CTableVersionVerifier(CModuleVersionVerifierList* list, const ModuleVersionDef* row)
    : CModuleVersionVerifier(list, row), columns_(row->factory != nullptr ? row->factory->columns : nullptr) {}

std::u16string CTableVersionVerifier::PhysicalName() const {
  std::u16string name(row_->name);
  // With version 11, TaskBase becomes TaskBase11. CTessaryStorageStatementMgr::VerifyAllModules
  // builds the same name for its statements, so the two must change together.
  if (fallback_) {
    std::string digits = std::to_string(row_->version);
    name.append(digits.begin(), digits.end());
  }
  return name;
}

int CTableVersionVerifier::Exists(const std::u16string& table) const {
  QzCommon::CSqliteDb db(list_->Connection());
  if (db.TableExists(table)) return TRUE;
  // TableExists is false for a failed lookup too, so the result code tells absence from error.
  // Callers test for a negative value first, since -1 would otherwise count as present.
  return db.LastResult() == SQLITE_OK ? FALSE : -1;
}

CTableVersionVerifier::ProbeResult CTableVersionVerifier::Probe(const std::u16string& table,
                                                                ColumnList* present) const {
  QzCommon::CSqliteDb db(list_->Connection());
  QzCommon::CSqliteQuery query;
  std::u16string sql = u"SELECT * FROM " + table;
  if (!db.PrepareQuery(sql.c_str(), query)) return ProbeResult::kError;
  ColumnList columns;
  for (int i = 0; i < query.ColumnCount(); ++i) {
    const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(query.Handle(), i));
    const auto* type = static_cast<const char16_t*>(sqlite3_column_decltype16(query.Handle(), i));
    columns.emplace_back(name != nullptr ? name : u"", type != nullptr ? type : u"");
  }
  // Names and types were copied above because SQLite's pointers to them die with the statement. It
  // was never stepped: preparing alone yields the columns, even of an empty table.
  query.Finalize();
  ProbeResult result = ProbeResult::kMatch;
  // Types must be equal to the letter, so INTEGER does not match INT. Extra columns in the table
  // are no mismatch.
  for (const TableColumnDef* column = columns_; column != nullptr && column->name != nullptr; ++column) {
    bool found = false;
    for (const auto& [name, type] : columns)
      if (SameColumnName(name, column->name) && type == column->type) found = true;
    if (!found) result = ProbeResult::kMismatch;
  }
  if (present != nullptr) *present = std::move(columns);
  return result;
}

BOOL CTableVersionVerifier::CreateTable(const std::u16string& table) const {
  if (!QzCommon::IsPlainIdentifier(table)) return FALSE;
  std::u16string create = u"CREATE TABLE " + table + u"(";
  std::u16string index;
  for (const TableColumnDef* column = columns_; column != nullptr && column->name != nullptr; ++column) {
    if (column != columns_) create += u",";
    create += std::u16string(column->name) + u" " + column->type;
    if (column->primaryKey == 1) create += u" PRIMARY KEY";
    // Marked columns share one index: TaskBase gets TaskBaseIndex over TaskId, Type, Status and
    // CategoryId.
    if (column->index == 1) index += (index.empty() ? u"" : u", ") + std::u16string(column->name);
  }
  create += u")";
  QzCommon::CSqliteDb db(list_->Connection());
  if (!db.Exec(create)) return FALSE;
  if (index.empty()) return TRUE;
  return db.Exec(u"CREATE INDEX " + table + u"Index " + u"ON " + table + u"(" + index + u")");
}

BOOL CTableVersionVerifier::RebuildKeepingRows(const std::u16string& table) const {
  QzCommon::CSqliteDb db(list_->Connection());
  std::u16string aside;
  // Takes the first free name from Old1 to Old999. With all taken, aside stays empty and the
  // rebuild gives up before changing anything.
  for (int k = 1; aside.empty() && k < 1000; ++k) {
    std::string digits = std::to_string(k);
    std::u16string candidate = table + u"Old" + std::u16string(digits.begin(), digits.end());
    int exists = Exists(candidate);
    if (exists < 0) return FALSE;
    if (!exists) aside = candidate;
  }
  ColumnList present;
  if (aside.empty() || Probe(table, &present) == ProbeResult::kError) return FALSE;
  // Matched by name alone, so a column whose type changed keeps its values. One list serves both
  // INSERT and SELECT, pairing values whatever the old column order.
  std::u16string shared;
  for (const TableColumnDef* column = columns_; column != nullptr && column->name != nullptr; ++column)
    for (const auto& entry : present)
      if (SameColumnName(entry.first, column->name)) shared += (shared.empty() ? u"" : u",") + std::u16string(column->name);

  // A savepoint also works inside the transaction that VerifyTables opens, where BEGIN would fail.
  if (!db.Exec(u"SAVEPOINT RebuildTable")) return FALSE;
  // The renamed table keeps its index under the old name, and index names are unique in the
  // database, so that index must go before CreateTable makes its own.
  BOOL ok = db.Exec(u"ALTER TABLE " + table + u" RENAME TO " + aside) &&
            db.Exec(u"DROP INDEX IF EXISTS " + table + u"Index") && CreateTable(table) &&
            (shared.empty() ||
             db.Exec(u"INSERT INTO " + table + u"(" + shared + u") SELECT " + shared + u" FROM " + aside)) &&
            db.Exec(u"DROP TABLE " + aside);
  if (ok) return db.Exec(u"RELEASE RebuildTable");
  // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE closes it.
  db.Exec(u"ROLLBACK TO RebuildTable");
  db.Exec(u"RELEASE RebuildTable");
  return FALSE;
}

BOOL CTableVersionVerifier::CreateIfMissing(BOOL* existed, BOOL* writeRow) {
  // The name is spliced into every statement below; SQLite would compile
  // only a prefix of anything else, on whatever table that prefix names.
  if (!QzCommon::IsPlainIdentifier(row_->name)) return FALSE;
  int exists = Exists(row_->name);
  if (exists < 0) return FALSE;
  // Both out parameters stay untouched here, so the caller's initial values stand.
  if (exists) return TRUE;
  if (!CreateTable(row_->name) || Probe(row_->name, nullptr) != ProbeResult::kMatch) return FALSE;
  *existed = FALSE;
  *writeRow = TRUE;
  return TRUE;
}

BOOL CTableVersionVerifier::AddMissingColumns(BOOL* existed, BOOL* writeRow, BOOL* needRecreate) {
  (void)writeRow;
  *existed = TRUE;
  *needRecreate = FALSE;
  std::u16string table = PhysicalName();
  ColumnList present;
  if (Probe(table, &present) == ProbeResult::kError) return FALSE;
  QzCommon::CSqliteDb db(list_->Connection());
  for (const TableColumnDef* column = columns_; column != nullptr && column->name != nullptr; ++column) {
    bool found = false;
    for (const auto& entry : present)
      if (SameColumnName(entry.first, column->name)) found = true;
    if (found) continue;
    // A refused ALTER is no failure of this step: the flag passes the work to Recreate and the
    // return stays TRUE.
    if (!db.Exec(u"ALTER TABLE " + table + u" ADD " + column->name + u" " + column->type)) {
      *needRecreate = TRUE;
      break;
    }
  }
  return TRUE;
}

BOOL CTableVersionVerifier::Recreate(BOOL needRecreate, BOOL* writeRow) {
  std::u16string table = PhysicalName();
  BOOL needed = needRecreate;
  if (fallback_) {
    int exists = Exists(table);
    if (exists < 0) return FALSE;
    // Under fallback the table's own presence decides, overriding needRecreate. The name is listed
    // even when the table already exists, since statements must be redirected either way.
    needed = !exists;
    list_->AddFallback(row_->name);
  }
  if (!needed) {
    ProbeResult probe = Probe(table, nullptr);
    if (probe == ProbeResult::kMatch) return TRUE;
    if (probe == ProbeResult::kError) return FALSE;
  }
  int exists = Exists(table);
  if (exists < 0) return FALSE;
  if (!(exists ? RebuildKeepingRows(table) : CreateTable(table))) return FALSE;
  if (Probe(table, nullptr) != ProbeResult::kMatch) return FALSE;
  if (!fallback_) *writeRow = TRUE;
  return TRUE;
}

}  // namespace QzGlobal
