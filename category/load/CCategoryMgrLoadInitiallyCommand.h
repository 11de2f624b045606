#pragma once

// The category load at start-up: one storage command reads every Category
// row (153) and every CategoryView row (154), then, for each view row, the
// sort columns of the view's tasks (187, appended on the storage worker).
// At delivery the tree is rebuilt in the stored sibling order, the stored
// views get their ids back, the tasks parked by the task manager's load are
// placed (before the first view is ordered), each view is ordered by its
// stored sort property from its rows, or in memory when the property has no
// column, manual views get their stored order back, the views that have no
// row yet are stored, and the client hears of each category, each view and
// the end.
//
// Damaged links (a loop or a gap in the parent or sibling chains) never stop
// the load: the tree that can be read is built and Complete carries
// kDamagedCategoryTree.
//
// Threads: made, delivered and completed on the owning thread; the
// statements run on the storage worker.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "category/load/ICategoryMgrLoadInitiallyCallback.h"
#include "category/sort/CCategoryViewSortProperty.h"
#include "category/sort/CSortTaskCommandBase.h"
#include "platform/com/ComPtr.h"

namespace QzTessary {

inline constexpr GUID CATEGORY_MGR_LOAD_INITIALLY_COMMAND_GUID =
    tessary::platform::MakeGuid("{FBEC5198-80EC-4856-B751-59FB481FA386}");

// The stored tree's links were damaged; the readable part was loaded.
inline constexpr HRESULT kDamagedCategoryTree = HRESULT_FROM_WIN32(1392);  // ERROR_FILE_CORRUPT

class CCategoryMgr;
class CCategoryView;

class CCategoryMgrLoadInitiallyCommand final
    : public QzGlobal::CCommandShimT<CSortTaskCommandBase, CATEGORY_MGR_LOAD_INITIALLY_COMMAND_GUID> {
 public:
  static constexpr int32_t kSelectCategories = 153;
  static constexpr int32_t kSelectCategoryViews = 154;

  // A callback that does not answer ICategoryMgrLoadInitiallyCallback leaves
  // the command without one.
  CCategoryMgrLoadInitiallyCommand(CCategoryMgr* manager, IUnknown* callback, ULONG cookie);

  void AppendStatements();
  // The load has run before: only Complete(S_OK).
  void CompleteAtOnce();

 protected:
  // Storage worker: after 154, one sort query per view row.
  DWORD AfterStatement(size_t position) override;
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  // What a view row asks of its view's order: the stored sort property
  // (none: manual, in the stored task order).
  struct ViewEntry {
    tessary::platform::ComPtr<CCategoryView> view;
    CCategoryViewSortProperty sortProperty;
    std::vector<ULONGLONG> taskIds;
    bool ordered = false;
  };

  void AppendSortQueries(const QzGlobal::CStorageStatementParameter& views);
  void BuildCategories(const QzGlobal::CStorageStatementParameter& parameter);
  void BuildViews(const QzGlobal::CStorageStatementParameter& parameter);
  // FALSE for a view the rows did not name.
  BOOL OrderViewFromRows(QzGlobal::CStorageStatementParameter& rows);
  // Orders the view of `entry` (from `rows`, else in memory) and reports it.
  void OrderView(const ViewEntry& entry, QzGlobal::CStorageStatementParameter* rows);
  // The manager was uninitialised after the command was posted.
  bool IsStale() const;
  ICategoryMgr* Source() const;

  // Owning thread only.
  CCategoryMgr* const manager_;
  const uint32_t generation_;
  tessary::platform::ComPtr<ICategoryMgrLoadInitiallyCallback> callback_;
  const ULONG cookie_;
  // The views the rows named, in row order, each once, and where each view
  // and each stored view id finds its entry: O(1) per row and per query.
  std::vector<ViewEntry> entries_;
  std::unordered_map<CCategoryView*, size_t> entryOfView_;
  std::unordered_map<uint32_t, size_t> entryOfViewId_;
  bool damaged_ = false;
};

}  // namespace QzTessary
