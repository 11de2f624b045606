/*
 * Presents one resource type's origins as COM objects. AddOrigins makes one child object per map
 * entry, and the count and item getters read the vector it fills, so it has to run before the
 * object is handed out. A second call would append to the first call's origins rather than replace
 * them.
 */
#include "task/flow/CResTypeFlow.h"

#include "platform/com/ComObject.h"
#include "task/flow/CResOriginFlow.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CResTypeFlow::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CResTypeFlow, IResTypeFlow>(),
      tessary::platform::ImplementationEntry<CResTypeFlow>(),
  };
  return kMap;
}

HRESULT CResTypeFlow::AddOrigins(const std::map<uint32_t, uint64_t>& origins) {
  for (const auto& [origin, bytes] : origins) {
    tessary::platform::ComPtr<IResOriginFlow> made;
    HRESULT result =
        tessary::platform::ComObject<CResOriginFlow>::CreateInterface(IID_IResOriginFlow, made.OutVoid(), origin, bytes);
    // Origins made before the failure stay in the vector, so the caller must drop the whole
    // object, as TaskFlowStatistics::GetFlowInfo does.
    if (FAILED(result)) return result;
    origins_.push_back(std::move(made));
  }
  return S_OK;
}

HRESULT CResTypeFlow::GetResourceType(ULONG* type) {
  if (type == nullptr) return E_INVALIDARG;
  *type = resourceType_;
  return S_OK;
}

HRESULT CResTypeFlow::GetOriginCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<ULONG>(origins_.size());
  return S_OK;
}

HRESULT CResTypeFlow::GetOriginItem(ULONG index, IResOriginFlow** origin) {
  // *origin must come in null, so that a reference the caller still holds is not overwritten.
  if (origin == nullptr || *origin != nullptr || index >= origins_.size()) return E_INVALIDARG;
  return origins_[index].CopyTo(origin);
}

}  // namespace QzTessary
