/*
 * Turns an engine range answer into COM range items. CreateFromRanges makes a new list and fills
 * it, while calling Fill on an existing list reuses its items. The getters read whatever the last
 * Fill left, so an index is good only until the next one.
 */
#include "task/ranges/CUnRecvdRangeInfoList.h"

#include "sdk/include/DownloadEngine.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CUnRecvdRangeInfoList::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CUnRecvdRangeInfoList, IUnRecvdRangeInfoList>(),
      tessary::platform::ImplementationEntry<CUnRecvdRangeInfoList>(),
  };
  return kMap;
}

HRESULT CUnRecvdRangeInfoList::CreateFromRanges(const QZRangeArrayInfo* answer,
                                                tessary::platform::ComPtr<Object>& list) {
  tessary::platform::ComPtr<Object> made;
  HRESULT result = Object::Create(made);
  if (FAILED(result)) return result;
  result = made->Fill(answer);
  if (FAILED(result)) return result;
  // Assigned only after a complete fill, so a failure leaves the caller's pointer as it was.
  list = std::move(made);
  return S_OK;
}

HRESULT CUnRecvdRangeInfoList::GetCount(ULONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<ULONG>(items_.size());
  return S_OK;
}

HRESULT CUnRecvdRangeInfoList::GetItem(ULONG index, IUnRecvdRangeInfo** item) {
  if (item == nullptr) return E_POINTER;
  // On this return *item is not written; on success the caller owns the reference added below.
  if (index >= items_.size()) return GEN_E_NOT_FOUND;
  *item = items_[index].Get();
  (*item)->AddRef();
  return S_OK;
}

HRESULT CUnRecvdRangeInfoList::GetInfoFlags(ULONG* flags) {
  if (flags == nullptr) return E_POINTER;
  *flags = flags_;
  return S_OK;
}

HRESULT CUnRecvdRangeInfoList::Fill(const QZRangeArrayInfo* answer) {
  // An answer without a range array counts as empty whatever its count says, yet its flags are
  // still taken.
  const uint32_t count = answer != nullptr && answer->ranges != nullptr ? answer->count : 0;
  flags_ = answer != nullptr ? answer->flags : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Each pass adds at most one item, so i never exceeds the size: with two items and four
    // ranges, 0 and 1 are reused, 2 and 3 appended.
    if (i == items_.size()) {
      tessary::platform::ComPtr<Item> made;
      if (HRESULT result = Item::Create(made); FAILED(result)) {
        items_.resize(i);
        return result;
      }
      items_.push_back(std::move(made));
    }
    items_[i]->Set(answer->ranges[i].begin, answer->ranges[i].length);
  }
  // Cuts what a longer earlier answer left; an item a client still references lives on, no longer
  // updated.
  items_.resize(count);
  return S_OK;
}

}  // namespace QzTessary
