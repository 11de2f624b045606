/*
 * Walks a vector of counted references with an index as cursor. Next, Skip and Reset move that
 * index. Clone copies vector and index, so the copy starts at the same place and then moves on its
 * own.
 */
#include "taskmgr/CEnumTask.h"

#include <algorithm>

#include "platform/com/ComObject.h"
#include "task/ITaskBasic.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CEnumTask::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEnumTask, IEnumTask>(),
      tessary::platform::ImplementationEntry<CEnumTask>(),
  };
  return kMap;
}

HRESULT CEnumTask::Create(tessary::platform::ComPtr<CEnumTask>& enumerator) {
  tessary::platform::ComPtr<tessary::platform::ComObject<CEnumTask>> created;
  HRESULT result = tessary::platform::ComObject<CEnumTask>::Create(created);
  if (FAILED(result)) return result;
  enumerator = created.Get();
  return S_OK;
}

void CEnumTask::AddItem(IUnknown* item) { items_.emplace_back(item); }

HRESULT CEnumTask::Next(ULONG count, ITaskBasic** items, ULONG* fetched) {
  if (count == 0 || items == nullptr || fetched == nullptr) return E_INVALIDARG;
  // The slots must come in null: Next overwrites them, and a pointer left there would lose its
  // reference.
  if (std::any_of(items, items + count, [](ITaskBasic* item) { return item != nullptr; })) return E_INVALIDARG;
  *fetched = 0;
  for (; *fetched < count && cursor_ < items_.size(); ++cursor_) {
    // An item without ITaskBasic is passed over without using a slot: from A, X, B with X lacking
    // it, Next(2) yields A and B and leaves the cursor at 3.
    if (SUCCEEDED(items_[cursor_]->QueryInterface(IID_ITaskBasic, reinterpret_cast<void**>(&items[*fetched])))) {
      ++*fetched;
    }
  }
  return *fetched == count ? S_OK : GEN_E_NO_MORE_ITEMS;
}

HRESULT CEnumTask::Skip(ULONG count) {
  // Counts stored items, including those Next would pass over. With 5 items and the cursor at 3,
  // Skip(4) stops at 5 and reports the shortfall.
  size_t left = items_.size() - cursor_;
  cursor_ += std::min<size_t>(count, left);
  return count > left ? GEN_E_NO_MORE_ITEMS : S_OK;
}

HRESULT CEnumTask::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT CEnumTask::Clone(IEnumTask** clone) {
  if (clone == nullptr || *clone != nullptr) return E_INVALIDARG;
  tessary::platform::ComPtr<CEnumTask> copy;
  if (FAILED(Create(copy))) return E_FAIL;
  copy->items_ = items_;
  copy->cursor_ = cursor_;
  return copy->QueryInterface(IID_IEnumTask, reinterpret_cast<void**>(clone));
}

}  // namespace QzTessary
