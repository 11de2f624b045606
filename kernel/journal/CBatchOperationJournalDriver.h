#pragma once

// What the batch operation journal needs of the kernel that embeds it: the
// firers its collected events go out through and the storage transaction
// that wraps a batch. Owning thread only.

#include "foundation/event/CategoryEventFirers.h"
#include "foundation/event/TaskEventFirers.h"
#include "foundation/storage/IStorageTransaction.h"

namespace QzTessary {

class CBatchOperationJournalDriver {
 public:
  virtual QzGlobal::CCategoryViewEventFirer& GetCategoryViewFirer() = 0;
  virtual QzGlobal::CCategoryEventFirer& GetCategoryFirer() = 0;
  virtual QzGlobal::CGroupTaskEventFirer& GetGroupTaskFirer() = 0;
  // A new transaction over the kernel's command and statement managers.
  virtual HRESULT CreateStorageTransaction(IStorageTransaction** transaction) = 0;

 protected:
  ~CBatchOperationJournalDriver() = default;
};

}  // namespace QzTessary
