#include "foundation/storage/TaskDbFile.h"

#include <sqlite3.h>

#include <string>

#include "foundation/storage/SqliteDb.h"
#include "platform/file/FileSystem.h"
#include "platform/file/SystemPath.h"
#include "platform/log/DiagnosticLog.h"

namespace QzGlobal {

namespace {

const char* g_vfsName = nullptr;

int Fail(sqlite3* db, int code, std::string_view step) {
  std::string cause = "TaskDb.dat " + std::string(step) + ": SQLite error " + std::to_string(code);
  if (db != nullptr) cause += std::string(" (") + sqlite3_errmsg(db) + ")";
  tessary::platform::LogCause(cause);
  sqlite3_close_v2(db);
  return code;
}

int ExecCode(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// A change that touches the file and its journal, undone at once: what the
// first real write would find (a read-only file or folder, a full disk) is
// found now.
int ProbeWrite(sqlite3* db) {
  int version = 0;
  if (!QzCommon::CSqliteDb(db).QueryInt(u"PRAGMA user_version", &version)) return sqlite3_errcode(db);
  int code = ExecCode(db, "BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return code;
  std::string touch = "PRAGMA user_version = " + std::to_string(version);
  code = ExecCode(db, touch.c_str());
  int rollback = ExecCode(db, "ROLLBACK");
  return code != SQLITE_OK ? code : rollback;
}

}  // namespace

void CTaskDbFile::SetVfsName(const char* name) { g_vfsName = name; }

int CTaskDbFile::Open(std::u16string_view path, sqlite3** db) {
  *db = nullptr;
  auto systemPath = tessary::platform::ToSystemPath(path);
  if (!systemPath) return Fail(nullptr, SQLITE_CANTOPEN, "path");
  if (DWORD error = tessary::platform::CreatePrivateFile(path))
    return Fail(nullptr, SQLITE_CANTOPEN, "create (system error " + std::to_string(error) + ")");
  sqlite3* connection = nullptr;
  int code = sqlite3_open_v2(systemPath->c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, g_vfsName);
  if (code != SQLITE_OK) return Fail(connection, code, "open");
  sqlite3_busy_timeout(connection, kBusyTimeoutMs);
  // The kernel's texts and blobs keep the bytes a UTF-16 database gives
  // them; only a database without tables takes the setting.
  if ((code = ExecCode(connection, "PRAGMA encoding = 'UTF-16le'")) != SQLITE_OK) return Fail(connection, code, "encoding");
  // The open call reads nothing: a file that is not a database shows only
  // when it is read.
  if ((code = ExecCode(connection, "PRAGMA schema_version")) != SQLITE_OK) return Fail(connection, code, "read");
  if (sqlite3_db_readonly(connection, "main") == 1) return Fail(connection, SQLITE_READONLY, "write");
  if ((code = ProbeWrite(connection)) != SQLITE_OK) return Fail(connection, code, "write");
  *db = connection;
  return SQLITE_OK;
}

}  // namespace QzGlobal
