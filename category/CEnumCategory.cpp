/*
 * Walks a fixed list of categories for COM callers. Create wraps the list and a starting position
 * in a counted object, and Next, Skip and Reset move that one cursor without touching the list.
 * Clone goes back through Create with the current position, after which the two cursors move
 * independently.
 */
#include "category/CEnumCategory.h"

#include "platform/com/ComObject.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CEnumCategory::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEnumCategory, IEnumCategory>(),
      tessary::platform::ImplementationEntry<CEnumCategory>(),
  };
  return kMap;
}

HRESULT CEnumCategory::Create(std::vector<tessary::platform::ComPtr<ICategory>> items, size_t cursor,
                              IEnumCategory** enumerator) {
  return tessary::platform::ComObject<CEnumCategory>::CreateInterface(
      IID_IEnumCategory, reinterpret_cast<void**>(enumerator), std::move(items), cursor);
}

HRESULT CEnumCategory::Next(ULONG count, ICategory** categories, ULONG* fetched) {
  owner_.DCheckCalledOnOwningThread();
  if (count == 0 || categories == nullptr || fetched == nullptr) return E_INVALIDARG;
  // All requested slots are checked before any is filled, so a refused call hands out no
  // references and leaves the cursor alone.
  for (ULONG i = 0; i < count; ++i) {
    if (categories[i] != nullptr) return E_INVALIDARG;
  }
  ULONG handed = 0;
  // With 3 items left and a count of 5, 3 are handed out, fetched is 3 and the answer is
  // GEN_E_NO_MORE_ITEMS.
  for (; handed < count && cursor_ < items_.size(); ++handed, ++cursor_) items_[cursor_].CopyTo(&categories[handed]);
  *fetched = handed;
  return handed == count ? S_OK : GEN_E_NO_MORE_ITEMS;
}

HRESULT CEnumCategory::Skip(ULONG count) {
  owner_.DCheckCalledOnOwningThread();
  // Comparing with what is left avoids overflow in cursor_ + count, and relies on the cursor not
  // being past the end.
  if (items_.size() - cursor_ < count) {
    cursor_ = items_.size();
    return GEN_E_NO_MORE_ITEMS;
  }
  cursor_ += count;
  return S_OK;
}

HRESULT CEnumCategory::Reset() {
  owner_.DCheckCalledOnOwningThread();
  cursor_ = 0;
  return S_OK;
}

HRESULT CEnumCategory::Clone(IEnumCategory** enumerator) {
  owner_.DCheckCalledOnOwningThread();
  if (enumerator == nullptr) return E_INVALIDARG;
  *enumerator = nullptr;
  return FAILED(Create(items_, cursor_, enumerator)) ? E_FAIL : S_OK;
}

}  // namespace QzTessary
