#pragma once
// Reader and writer of the version table ("Module": Name, Version,
// CompatibleVersion), one row per module. Lives for one verification run on
// the thread that verifies (the storage worker).

#include <map>
#include <memory>
#include <string>

#include "foundation/storage/ModuleVersionDef.h"
#include "foundation/storage/SqliteStatement.h"

struct sqlite3;

namespace QzGlobal {

struct ModuleInfo {
  int32_t version = -1;
  int32_t compatibleVersion = -1;
  BOOL deleted = FALSE;
  const ModuleVersionDef* row = nullptr;
};

class CDbModuleInfoHelper {
 public:
  CDbModuleInfoHelper(const ModuleVersionDef* modules, sqlite3* db, BOOL ownsConnection, std::u16string tableName);
  CDbModuleInfoHelper(const CDbModuleInfoHelper&) = delete;
  CDbModuleInfoHelper& operator=(const CDbModuleInfoHelper&) = delete;
  virtual ~CDbModuleInfoHelper();

  // Reads the stored rows of the modules. An absent version table gives an
  // empty map; a version table of fewer than three columns is dropped. Any
  // other read error fails the load (the rows are never guessed away).
  BOOL Load();
  BOOL IsLoaded() const { return loaded_; }

  // Stored Version (-1: no row, or marked deleted); `declared` receives the
  // module row's version (-1 for a name not in the module table).
  int32_t GetVersion(const char16_t* name, int32_t* declared = nullptr) const;
  int32_t GetCompatibleVersion(const char16_t* name, int32_t* declared = nullptr) const;
  // Brings the module's stored row in line with the module table.
  BOOL WriteModuleRow(const char16_t* name);

  sqlite3* Connection() const { return db_; }
  const ModuleVersionDef* FindModule(const char16_t* name) const;

 private:
  enum RowStatement { kInsert, kDelete, kUpdateBoth, kUpdateVersion, kUpdateCompatible, kRowStatementCount };
  BOOL RunRowStatement(RowStatement which, const ModuleVersionDef* row);

  const ModuleVersionDef* modules_;
  sqlite3* db_;
  BOOL ownsConnection_;
  std::u16string tableName_;
  std::unique_ptr<QzCommon::CSqliteStatement> rowStatements_[kRowStatementCount];
  BOOL tablePresent_ = FALSE;
  std::map<std::u16string, ModuleInfo> infos_;
  BOOL loaded_ = FALSE;
};

}  // namespace QzGlobal
