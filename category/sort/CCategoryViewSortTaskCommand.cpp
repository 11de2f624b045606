#include "category/sort/CCategoryViewSortTaskCommand.h"

#include "category/sort/CCategoryViewSortTaskParameterEx.h"
#include "category/view/CCategoryView.h"

namespace QzTessary {

HRESULT CCategoryViewSortTaskCommand::Init(CCategoryView* view, const CCategoryViewSortProperty& property,
                                           uint32_t reason) {
  view_ = view;
  property_ = property;
  reason_ = reason;
  generation_ = view->SortGeneration();
  if (property.IsEmpty()) return S_OK;
  if (!property.HasStorageColumn() || view->AreAllTasksLoaded()) {
    SortViewInMemory(*view, property);
    return S_OK;
  }
  if (auto query = view->BuildSortParameter(&property)) AppendStatementParameter(std::move(query));
  return S_OK;
}

bool CCategoryViewSortTaskCommand::IsCurrent() const { return view_->SortGeneration() == generation_; }

BOOL CCategoryViewSortTaskCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  if (dynamic_cast<CCategoryViewSortTaskParameterEx*>(parameter) != nullptr && IsCurrent()) {
    SortViewFromRows(*parameter, *view_, property_);
  }
  return TRUE;
}

void CCategoryViewSortTaskCommand::OnComplete(HRESULT result) {
  if (IsCurrent()) {
    view_->SetSortProperty(property_);
    view_->FireTaskSorted(reason_);
  }
  ReportCompletion(result);
}

}  // namespace QzTessary
