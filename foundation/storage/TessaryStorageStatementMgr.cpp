#include "foundation/storage/TessaryStorageStatementMgr.h"

#include <sqlite3.h>

#include <string>

#include "foundation/storage/ModuleVersionVerifierList.h"
#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/TaskDbSchema.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

BOOL CTessaryStorageStatementMgr::VerifyAllModules() {
  QzGlobal::CModuleVersionVerifierList list(kTaskDbModules, GetConnection(), FALSE, kTaskDbVersionTable);
  if (!list.VerifyAll()) return FALSE;
  for (const std::u16string& name : list.Fallbacks()) {
    const QzGlobal::ModuleVersionDef* row = list.Helper().FindModule(name.c_str());
    if (row == nullptr) continue;
    std::string digits = std::to_string(row->version);
    SetTableName(name.c_str(), (name + std::u16string(digits.begin(), digits.end())).c_str());
  }
  return TRUE;
}

BOOL CTessaryStorageStatementMgr::VerifyTables() {
  QzCommon::CSqliteDb db(GetConnection());
  // One transaction for the whole schema: a fresh database is made with one
  // commit, and a run that fails leaves the stored tables as they were.
  // IMMEDIATE takes the write lock first, waiting out readers' locks
  // rather than failing halfway.
  const bool own = db.IsAutocommit() != FALSE;
  BOOL ok = !own || db.Exec(u"BEGIN IMMEDIATE");
  ok = ok && VerifyAllModules();
  if (own && ok) ok = db.Exec(u"COMMIT");
  if (!ok) {
    tessary::platform::LogCause("table verification failed: SQLite error " +
                                std::to_string(sqlite3_errcode(GetConnection())) + " (" +
                                sqlite3_errmsg(GetConnection()) + ")");
    if (own && !db.IsAutocommit()) db.Exec(u"ROLLBACK");
    verificationFailed_ = true;
  }
  return ok;
}

}  // namespace QzTessary
