#pragma once
// Base of the verifier of one module: creates what is missing, brings an
// older stored form up to date, and records the module's version. Lives for
// one verification run on the verifying thread (the storage worker).

#include <new>

#include "foundation/storage/ModuleVersionDef.h"

namespace QzGlobal {

class CModuleVersionVerifierList;

class CModuleVersionVerifier {
 public:
  CModuleVersionVerifier(CModuleVersionVerifierList* list, const ModuleVersionDef* row) : list_(list), row_(row) {}
  CModuleVersionVerifier(const CModuleVersionVerifier&) = delete;
  CModuleVersionVerifier& operator=(const CModuleVersionVerifier&) = delete;
  virtual ~CModuleVersionVerifier() = default;

  // The whole check of the module; FALSE fails verification.
  BOOL Verify();

  virtual BOOL CreateIfMissing(BOOL* existed, BOOL* writeRow) = 0;
  virtual BOOL AddMissingColumns(BOOL* existed, BOOL* writeRow, BOOL* needRecreate) = 0;
  virtual BOOL Recreate(BOOL needRecreate, BOOL* writeRow) = 0;

  const ModuleVersionDef* Row() const { return row_; }
  BOOL UsesVersionedTable() const { return fallback_; }

 protected:
  CModuleVersionVerifierList* list_;
  const ModuleVersionDef* row_;
  BOOL fallback_ = FALSE;
};

// The creator function of a module table's factory for verifier class V.
template <class V>
HRESULT CreateVerifier(const ModuleVersionDef* row, CModuleVersionVerifierList* list,
                       CModuleVersionVerifier** verifier) {
  if (row == nullptr || list == nullptr || verifier == nullptr) return E_INVALIDARG;
  *verifier = new (std::nothrow) V(list, row);
  return *verifier != nullptr ? S_OK : E_FAIL;
}

}  // namespace QzGlobal
