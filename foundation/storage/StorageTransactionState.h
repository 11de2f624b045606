#pragma once
// What a storage transaction object and the commands it posted share: the
// held id, whether it counts as begun, and the database's answer to the
// last of its commands delivered. Owning thread only (the commands touch it
// at delivery).

#include <memory>

#include "tessary/WinTypes.h"

namespace QzTessary {

struct StorageTransactionState {
  DWORD id = 0;
  BOOL begun = FALSE;
  HRESULT lastResult = S_OK;
};

using StorageTransactionStatePtr = std::shared_ptr<StorageTransactionState>;

}  // namespace QzTessary
