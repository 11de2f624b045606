#pragma once
// The verifier of a module that has no table of its own and only records
// the version of a blob format other tables hold: it always asks for its
// version row to be written and changes nothing else. Verifying thread only.

#include "foundation/storage/ModuleVersionVerifier.h"

namespace QzGlobal {

class CBlobFormatVersionVerifier : public CModuleVersionVerifier {
 public:
  using CModuleVersionVerifier::CModuleVersionVerifier;

  BOOL CreateIfMissing(BOOL* existed, BOOL* writeRow) override {
    *existed = FALSE;
    *writeRow = TRUE;
    return TRUE;
  }
  BOOL AddMissingColumns(BOOL*, BOOL*, BOOL*) override { return TRUE; }
  BOOL Recreate(BOOL, BOOL*) override { return TRUE; }
};

}  // namespace QzGlobal
