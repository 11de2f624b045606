#pragma once

// The COM enumerator over a snapshot of tasks: filled by its creator
// through AddItem, then handed to a client. The snapshot holds a reference
// to every item, so a task destroyed meanwhile is still handed out. A short
// Next or Skip answers GEN_E_NO_MORE_ITEMS, never S_FALSE.
//
// Made as a tessary::platform::ComObject (it holds the module lock while it
// lives). Owning thread only.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/IEnumTask.h"

namespace QzTessary {

class CEnumTask : public tessary::platform::ObjectRoot, public IEnumTask {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new, empty enumerator held by `enumerator`; E_OUTOFMEMORY when it
  // could not be made.
  static HRESULT Create(tessary::platform::ComPtr<CEnumTask>& enumerator);

  // Appends a task (its COM identity) with a counted reference. An
  // enumerator whose cursor stood at the end moves onto the new item.
  void AddItem(IUnknown* item);
  size_t GetItemCount() const { return items_.size(); }

  HRESULT Next(ULONG count, ITaskBasic** items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumTask** clone) override;

 protected:
  CEnumTask() = default;

 private:
  // Owning thread only. The cursor is an index: items_.size() is the end.
  std::vector<tessary::platform::ComPtr<IUnknown>> items_;
  size_t cursor_ = 0;
};

}  // namespace QzTessary
