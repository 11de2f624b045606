#pragma once
// The verifiers of one module table, in table order, with the version-table
// helper they share and the modules that fall back to a versioned table.
// Built, run once and destroyed on the verifying thread.

#include <memory>
#include <string>
#include <vector>

#include "foundation/storage/DbModuleInfoHelper.h"
#include "foundation/storage/ModuleVersionVerifier.h"

namespace QzGlobal {

class CModuleVersionVerifierList {
 public:
  CModuleVersionVerifierList(const ModuleVersionDef* modules, sqlite3* db, BOOL ownsConnection,
                             std::u16string versionTableName);
  CModuleVersionVerifierList(const CModuleVersionVerifierList&) = delete;
  CModuleVersionVerifierList& operator=(const CModuleVersionVerifierList&) = delete;
  virtual ~CModuleVersionVerifierList() = default;

  // Every verifier in order; the first FALSE ends the run. FALSE at once
  // when the stored versions could not be read.
  BOOL VerifyAll();

  CDbModuleInfoHelper& Helper() { return helper_; }
  sqlite3* Connection() const { return helper_.Connection(); }
  void AddFallback(const char16_t* moduleName);
  const std::vector<std::u16string>& Fallbacks() const { return fallbacks_; }
  const ModuleVersionDef* Modules() const { return modules_; }

 private:
  const ModuleVersionDef* modules_;
  CDbModuleInfoHelper helper_;
  std::vector<std::unique_ptr<CModuleVersionVerifier>> verifiers_;
  std::vector<std::u16string> fallbacks_;
};

}  // namespace QzGlobal
