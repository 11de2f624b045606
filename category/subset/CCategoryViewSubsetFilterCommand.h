#pragma once

// The storage command of one subset search: its one statement finds the
// matching task ids; at delivery they become the subset's items, and the
// callback (when one was given) hears the command's result. The command
// holds the subset counted, so a subset its client released meanwhile is
// still there to take the result.
//
// Threads: made, delivered and completed on the owning thread; the
// statement runs on the storage worker.

#include <memory>

#include "category/subset/CCategoryViewSubsetFilter.h"
#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"

namespace QzTessary {

inline constexpr GUID CATEGORY_VIEW_SUBSET_FILTER_COMMAND_GUID =
    tessary::platform::MakeGuid("{39858BF8-CBB2-41B3-937B-82232C217BBE}");

class CCategoryViewSubsetFilterCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     CATEGORY_VIEW_SUBSET_FILTER_COMMAND_GUID> {
 public:
  CCategoryViewSubsetFilterCommand(CCategoryViewSubsetFilter* subset,
                                   std::unique_ptr<QzGlobal::CStorageStatementParameter> search,
                                   ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie);

 protected:
  BOOL IsReadOnly() const override { return TRUE; }
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  // Immutable after construction.
  const tessary::platform::ComPtr<CCategoryViewSubsetFilter> subset_;
  const tessary::platform::ComPtr<ICategoryViewSubsetFilterFilterCallback> callback_;
  const ULONG cookie_;
};

}  // namespace QzTessary
