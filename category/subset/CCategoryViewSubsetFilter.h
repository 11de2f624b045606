#pragma once

// The tasks of one view whose name (kind 0) or Bt display name (kind 1)
// contains a text, found in the database and listed in view order. The
// text is matched as text: "%", "_" and the escape character in it match
// themselves. The items are a snapshot of the view indexes at the search's
// delivery; later moves or sorts of the view do not update them.
//
// The subset holds its view counted, and a running search holds the subset
// counted, so a client may release either while the search is under way.
//
// Made as a tessary::platform::ComObject (it holds the module lock while it
// lives). Owning thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "category/subset/ICategoryViewSubsetFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {
class CStorageStatementParameter;
}

namespace QzTessary {

class CCategoryView;
class CTaskBasic;

class CCategoryViewSubsetFilter : public tessary::platform::ObjectRoot, public ICategoryViewSubsetFilter {
 public:
  static constexpr uint32_t kNoIndex = ~uint32_t{0};
  static constexpr ULONG kSearchByName = SFK_Name;
  static constexpr ULONG kSearchByBtDisplayName = SFK_BtDisplayName;

  struct Item {
    ULONGLONG taskId;
    // Null when the task cache does not hold the task.
    tessary::platform::ComPtr<CTaskBasic> task;
    uint32_t viewIndex;
  };

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A subset of `view` with no items; a null text searches for the empty
  // text (every name). The kind is checked when the search starts.
  static HRESULT Create(CCategoryView* view, ULONG kind, const WCHAR* text, ICategoryViewSubsetFilter** subset);
  // The implementation behind `subset`, or null for a foreign object.
  static CCategoryViewSubsetFilter* FromInterface(ICategoryViewSubsetFilter* subset);

  CCategoryViewSubsetFilter(CCategoryView* view, ULONG kind, std::u16string text);

  // The search's delivery: one item per task id, in view order; matches
  // outside the view come last.
  void ReplaceItems(const std::vector<ULONGLONG>& taskIds);
  const std::vector<Item>& Items() const { return items_; }

  HRESULT GetView(ICategoryView** view) override;
  HRESULT FilterAsync(ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie) override;
  HRESULT GetTaskCount(ULONG* count) override;
  HRESULT GetTaskViewIndex(ULONG position, ULONG* index) override;
  HRESULT EnumTask(ULONG level, IEnumTask** enumerator) override;
  HRESULT UnionSubset(ICategoryViewSubsetFilter* other) override;

 private:
  // The search statement of the kind, or null for an unknown kind.
  std::unique_ptr<QzGlobal::CStorageStatementParameter> BuildSearch() const;

  // Immutable after construction.
  const tessary::platform::OwningThreadChecker owningThread_;
  const tessary::platform::ComPtr<CCategoryView> view_;
  const ULONG kind_;
  const std::u16string text_;
  // The view's category, all ones for a view of the manager.
  const uint32_t categoryId_;

  // Owning thread only. Ascending view index after every search and merge.
  std::vector<Item> items_;
};

}  // namespace QzTessary
