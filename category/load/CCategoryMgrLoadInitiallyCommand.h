#pragma once

// The category load at start-up: one storage command reads every Category
// row (153) and every CategoryView row (154); at delivery the tree is
// rebuilt in the stored sibling order, the stored views get their ids back,
// manual orders are restored, the tasks parked by the
// task manager's load are placed, the views that have no row yet are
// stored, and the client hears of each category, each view and the end.
//
// Damaged links (a loop or a gap in the parent or sibling chains) never stop
// the load: the tree that can be read is built and Complete carries
// kDamagedCategoryTree.
//
// Threads: made, delivered and completed on the owning thread; the
// statements run on the storage worker.

#include <cstdint>
#include <vector>

#include "category/load/ICategoryMgrLoadInitiallyCallback.h"
#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"

namespace QzTessary {

inline constexpr GUID CATEGORY_MGR_LOAD_INITIALLY_COMMAND_GUID =
    tessary::platform::MakeGuid("{FBEC5198-80EC-4856-B751-59FB481FA386}");

// The stored tree's links were damaged; the readable part was loaded.
inline constexpr HRESULT kDamagedCategoryTree = HRESULT_FROM_WIN32(1392);  // ERROR_FILE_CORRUPT

class CCategoryMgr;
class CCategoryView;

class CCategoryMgrLoadInitiallyCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     CATEGORY_MGR_LOAD_INITIALLY_COMMAND_GUID> {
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
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  void BuildCategories(const QzGlobal::CStorageStatementParameter& parameter);
  void BuildViews(const QzGlobal::CStorageStatementParameter& parameter);
  // The manager was uninitialised after the command was posted.
  bool IsStale() const;
  ICategoryMgr* Source() const;

  // Owning thread only.
  CCategoryMgr* const manager_;
  const uint32_t generation_;
  tessary::platform::ComPtr<ICategoryMgrLoadInitiallyCallback> callback_;
  const ULONG cookie_;
  // The views the rows named, in row order, each once.
  std::vector<tessary::platform::ComPtr<CCategoryView>> loadedViews_;
  bool damaged_ = false;
};

}  // namespace QzTessary
