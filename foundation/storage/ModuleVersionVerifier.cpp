#include "foundation/storage/ModuleVersionVerifier.h"

#include "foundation/storage/DbModuleInfoHelper.h"
#include "foundation/storage/ModuleVersionVerifierList.h"

namespace QzGlobal {

BOOL CModuleVersionVerifier::Verify() {
  BOOL existed = TRUE;
  BOOL writeRow = FALSE;
  if (!CreateIfMissing(&existed, &writeRow)) return FALSE;
  if (existed) {
    CDbModuleInfoHelper& helper = list_->Helper();
    int32_t declared = -1;
    int32_t stored = helper.GetVersion(row_->name, &declared);
    BOOL needRecreate = FALSE;
    if (declared <= stored) {
      // Written by a program at least as new; unreadable here when this
      // version is below what that program still reads.
      if (declared < helper.GetCompatibleVersion(row_->name)) {
        needRecreate = TRUE;
        fallback_ = TRUE;
      }
    } else {
      writeRow = TRUE;
      if (!AddMissingColumns(&existed, &writeRow, &needRecreate)) return FALSE;
    }
    if (!Recreate(needRecreate, &writeRow)) return FALSE;
  }
  return writeRow ? list_->Helper().WriteModuleRow(row_->name) : TRUE;
}

}  // namespace QzGlobal
