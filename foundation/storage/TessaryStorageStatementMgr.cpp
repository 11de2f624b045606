#include "foundation/storage/TessaryStorageStatementMgr.h"

#include <string>

#include "foundation/storage/ModuleVersionVerifierList.h"
#include "foundation/storage/TaskDbSchema.h"

namespace QzTessary {

BOOL CTessaryStorageStatementMgr::VerifyTables() {
  QzGlobal::CModuleVersionVerifierList list(kTaskDbModules, GetConnection(), FALSE, kTaskDbVersionTable);
  if (!list.VerifyAll()) {
    verificationFailed_ = true;
    return FALSE;
  }
  for (const std::u16string& name : list.Fallbacks()) {
    const QzGlobal::ModuleVersionDef* row = list.Helper().FindModule(name.c_str());
    if (row == nullptr) continue;
    std::string digits = std::to_string(row->version);
    SetTableName(name.c_str(), (name + std::u16string(digits.begin(), digits.end())).c_str());
  }
  return TRUE;
}

}  // namespace QzTessary
