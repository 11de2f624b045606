#pragma once

// The storage command that orders a view: the view (counted, so a view
// destroyed while the command is queued is not touched after it went), a
// copy of the sort property, the reason (0 a client's request, 1 a re-sort)
// and the client's completion. The sorting itself is here so the start-up
// load shares it.
//
// Threads: made, initialised and delivered on the owning thread; its
// statements run on the storage worker.

#include <cstdint>

#include "category/sort/CCategoryViewSortProperty.h"
#include "category/sort/CViewSortJob.h"
#include "category/view/ICategoryView.h"
#include "foundation/command/CommandCallbackT.h"
#include "foundation/command/CommandShimT.h"
#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"

namespace QzTessary {

inline constexpr GUID SORT_TASK_COMMAND_BASE_GUID =
    tessary::platform::MakeGuid("{0F731E1C-220A-4863-A2CF-7BAA76E21EC2}");

class CCategoryView;

// SetCallback (callback, view, cookie) keeps the callback as
// ICategoryViewSortTaskCallback and, with one, the view and cookie.
class CSortTaskCommandBase
    : public QzGlobal::CCommandCallbackT<
          QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand, SORT_TASK_COMMAND_BASE_GUID>,
          ICategoryViewSortTaskCallback, ICategoryView> {
 public:
  static constexpr uint32_t kRequestedByClient = 0;
  static constexpr uint32_t kResort = 1;

 protected:
  // Sorts the view's tasks in memory and applies the order at once; a view
  // in manual order keeps its order to restore later.
  static void SortViewInMemory(CCategoryView& view, const CCategoryViewSortProperty& property);
  // The same from the query's rows: tasks the cache does not know are
  // skipped, the view's tasks the rows miss keep their place after the rest.
  static void SortViewFromRows(CViewSortJob::Rows rows, CCategoryView& view, const CCategoryViewSortProperty& property);
  // Complete(view, result, cookie) when there is a callback.
  void ReportCompletion(HRESULT result);

  tessary::platform::ComPtr<CCategoryView> view_;
  CCategoryViewSortProperty property_;
  uint32_t reason_ = kRequestedByClient;
};

}  // namespace QzTessary
