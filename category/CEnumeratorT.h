#pragma once

// The enumerator over a snapshot of counted items, the kernel's one form of
// IEnum*: Next hands out counted references from the cursor (every slot it
// is given must be null), Skip and a short Next answer GEN_E_NO_MORE_ITEMS,
// Clone copies the items and the cursor. It holds the module lock while it
// lives.
//
// Threads: owning thread only.

#include <span>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

template <class EnumInterface, class Item>
class CEnumeratorT : public tessary::platform::ObjectRoot, public EnumInterface {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap() {
    static constexpr tessary::platform::InterfaceEntry kMap[] = {
        tessary::platform::InterfaceEntryFor<CEnumeratorT, EnumInterface>(),
        tessary::platform::ImplementationEntry<CEnumeratorT>(),
    };
    return kMap;
  }

  // A new enumerator over `items` with its cursor at `cursor`.
  static HRESULT Create(std::vector<tessary::platform::ComPtr<Item>> items, size_t cursor,
                        EnumInterface** enumerator) {
    return tessary::platform::ComObject<CEnumeratorT>::CreateInterface(
        tessary::platform::IidOf<EnumInterface>(), reinterpret_cast<void**>(enumerator), std::move(items), cursor);
  }

  CEnumeratorT(std::vector<tessary::platform::ComPtr<Item>> items, size_t cursor)
      : items_(std::move(items)), cursor_(cursor) {}

  HRESULT Next(ULONG count, Item** items, ULONG* fetched) override {
    owner_.DCheckCalledOnOwningThread();
    if (count == 0 || items == nullptr || fetched == nullptr) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
      if (items[i] != nullptr) return E_INVALIDARG;
    }
    ULONG handed = 0;
    for (; handed < count && cursor_ < items_.size(); ++handed, ++cursor_) items_[cursor_].CopyTo(&items[handed]);
    *fetched = handed;
    return handed == count ? S_OK : GEN_E_NO_MORE_ITEMS;
  }

  HRESULT Skip(ULONG count) override {
    owner_.DCheckCalledOnOwningThread();
    if (items_.size() - cursor_ < count) {
      cursor_ = items_.size();
      return GEN_E_NO_MORE_ITEMS;
    }
    cursor_ += count;
    return S_OK;
  }

  HRESULT Reset() override {
    owner_.DCheckCalledOnOwningThread();
    cursor_ = 0;
    return S_OK;
  }

  HRESULT Clone(EnumInterface** enumerator) override {
    owner_.DCheckCalledOnOwningThread();
    if (enumerator == nullptr || *enumerator != nullptr) return E_INVALIDARG;
    return FAILED(Create(items_, cursor_, enumerator)) ? E_FAIL : S_OK;
  }

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  const std::vector<tessary::platform::ComPtr<Item>> items_;
  // Owning thread only.
  size_t cursor_;
};

}  // namespace QzTessary
