/*
 * RunThread posts what DoWork returned, and OnResult later hands that value to InvokeCallback and
 * back to its caller.
 */
#include "foundation/command/SimpleSingleThreadFreeCommandBase.h"

namespace QzGlobal {

void CSimpleSingleThreadFreeCommandBase::RunThread() {
  HRESULT result = DoWork();
  PostFromThread(result, result == E_UNEXPECTED ? TRUE : FALSE);
}

HRESULT CSimpleSingleThreadFreeCommandBase::OnResult(HRESULT result) {
  InvokeCallback(result);
  return result;
}

}  // namespace QzGlobal
