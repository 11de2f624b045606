#pragma once

// Orders a view by a sort property: in memory when no key needs a column or
// every task of the view has its main object, else from the sort query's
// rows at delivery. A small view is sorted at once; a large one in slices
// (CViewSortJob), the command's conclusion waiting for the last. The
// conclusion stores the property in the view, fires OnTaskSorted and tells
// the client. A command overtaken by a newer sort request or a manual move
// (the view's sort generation moved on) applies nothing and leaves the
// newer order alone.
//
// Threads: as CSortTaskCommandBase.

#include <cstdint>
#include <memory>

#include "category/sort/CSortTaskCommandBase.h"

namespace QzTessary {

inline constexpr GUID CATEGORY_VIEW_SORT_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{2857D943-4F7E-4C97-9EEF-6D95D28DC865}");

class CCategoryViewSortTaskCommand final
    : public QzGlobal::CCommandShimT<CSortTaskCommandBase, CATEGORY_VIEW_SORT_TASK_COMMAND_GUID> {
 public:
  // Always S_OK.
  HRESULT Init(CCategoryView* view, const CCategoryViewSortProperty& property, uint32_t reason);

 protected:
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  bool IsCurrent() const;
  void Conclude(HRESULT result);
  static void ConcludeSort(CCategoryView& view, const CCategoryViewSortProperty& property, uint32_t reason,
                           uint64_t generation, ICategoryViewSortTaskCallback* callback, ICategoryView* source,
                           DWORD cookie, HRESULT result);

  uint64_t generation_ = 0;
  // The sort still to run, until the command completes.
  std::unique_ptr<CViewSortJob> job_;
};

}  // namespace QzTessary
