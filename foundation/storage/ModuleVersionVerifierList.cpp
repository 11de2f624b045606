/*
 * Construction loads the stored versions through the shared helper and builds the verifiers from
 * the module table, while a load that failed is reported only later, by VerifyAll.
 */
#include "foundation/storage/ModuleVersionVerifierList.h"

#include <algorithm>

namespace QzGlobal {

CModuleVersionVerifierList::CModuleVersionVerifierList(const ModuleVersionDef* modules, sqlite3* db,
                                                       BOOL ownsConnection, std::u16string versionTableName)
    : modules_(modules), helper_(modules, db, ownsConnection, std::move(versionTableName)) {
  helper_.Load();
  for (const ModuleVersionDef* row = modules; row != nullptr && row->name != nullptr; ++row) {
    // A row without a creator ends the walk just as the null name does, so rows placed after it
    // get no verifier.
    if (row->factory == nullptr || row->factory->creator == nullptr) break;
    CModuleVersionVerifier* verifier = nullptr;
    if (row->factory->creator(row, this, &verifier) == S_OK && verifier != nullptr) verifiers_.emplace_back(verifier);
  }
}

BOOL CModuleVersionVerifierList::VerifyAll() {
  if (!helper_.IsLoaded()) return FALSE;
  for (auto& verifier : verifiers_)
    if (!verifier->Verify()) return FALSE;
  return TRUE;
}

void CModuleVersionVerifierList::AddFallback(const char16_t* moduleName) {
  // Compared by content, not by pointer, so a module named twice is kept once.
  if (std::find(fallbacks_.begin(), fallbacks_.end(), moduleName) == fallbacks_.end())
    fallbacks_.emplace_back(moduleName);
}

}  // namespace QzGlobal
