/*
 * Hands out one range's first byte and length as Set last wrote them; before any Set both read 0.
 */
#include "task/ranges/CUnRecvdRangeInfo.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CUnRecvdRangeInfo::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CUnRecvdRangeInfo, IUnRecvdRangeInfo>(),
      tessary::platform::ImplementationEntry<CUnRecvdRangeInfo>(),
  };
  return kMap;
}

HRESULT CUnRecvdRangeInfo::GetBegin(ULONGLONG* begin) {
  // Null gives E_POINTER here, unlike the flow getters' E_INVALIDARG.
  if (begin == nullptr) return E_POINTER;
  *begin = begin_;
  return S_OK;
}

HRESULT CUnRecvdRangeInfo::GetLength(ULONGLONG* length) {
  if (length == nullptr) return E_POINTER;
  *length = length_;
  return S_OK;
}

}  // namespace QzTessary
