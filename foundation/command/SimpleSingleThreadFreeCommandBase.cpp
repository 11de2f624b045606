#include "foundation/command/SimpleSingleThreadFreeCommandBase.h"

#include "foundation/command/CommandProcessor.h"

namespace QzGlobal {

void CSimpleSingleThreadFreeCommandBase::RunThread() {
  HRESULT result = DoWork();
  CCommandProcessor* processor = GetProcessor();
  if (result == E_UNEXPECTED) {
    processor->PostError(this);
  } else {
    processor->PostResult(this, result);
  }
}

HRESULT CSimpleSingleThreadFreeCommandBase::OnResult(HRESULT result) {
  InvokeCallback(result);
  return result;
}

}  // namespace QzGlobal
