/*
 * Answers COM queries for one origin's number and byte count from two values fixed at
 * construction, so repeated calls give the same answer.
 */
#include "task/flow/CResOriginFlow.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CResOriginFlow::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CResOriginFlow, IResOriginFlow>(),
      tessary::platform::ImplementationEntry<CResOriginFlow>(),
  };
  return kMap;
}

HRESULT CResOriginFlow::GetOrigin(ULONG* origin) {
  // A null out-pointer is refused before anything is written.
  if (origin == nullptr) return E_INVALIDARG;
  *origin = origin_;
  return S_OK;
}

HRESULT CResOriginFlow::GetFlowSize(ULONGLONG* bytes) {
  if (bytes == nullptr) return E_INVALIDARG;
  *bytes = bytes_;
  return S_OK;
}

}  // namespace QzTessary
