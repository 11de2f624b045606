/*
 * Answers interface queries for the P2sp status detail and stores its flags, counts and origin
 * file name. The setters pass on what AssignIfChanged reports, and the name goes out as a newly
 * allocated string.
 */
#include "tasktypes/p2sp/CP2spTaskStatusDetail.h"

#include "platform/com/Bstr.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CP2spTaskStatusDetail::InterfaceMap() {
  using tessary::platform::InterfaceEntryFor;
  // The base id IID_ITaskStatusDetail is answered with the IP2spTaskStatusDetail part.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      InterfaceEntryFor<CP2spTaskStatusDetail, IP2spTaskStatusDetail>(),
      InterfaceEntryFor<CP2spTaskStatusDetail, IP2spTaskStatusDetail>(IID_ITaskStatusDetail),
      InterfaceEntryFor<CP2spTaskStatusDetail, IP2spTaskStatusDetail2>(),
      InterfaceEntryFor<CP2spTaskStatusDetail, IP2spTaskStatusDetail3>(),
      tessary::platform::ImplementationEntry<CTaskStatusDetail>(),
  };
  return kMap;
}

HRESULT CP2spTaskStatusDetail::GetOriginFileName(BSTR* name) {
  if (name == nullptr || *name != nullptr) return E_INVALIDARG;
  // An empty name is a success that leaves `*name` null, so callers must accept null with S_OK.
  if (originFileName_.empty()) return S_OK;
  *name = SysAllocStringLen(originFileName_.data(), static_cast<UINT>(originFileName_.size()));
  return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Higher bits are dropped before the comparison: 0x1F is stored as 0xF, and a second 0x2F then
// changes nothing.
bool CP2spTaskStatusDetail::SetP2spFlags(uint32_t flags) { return AssignIfChanged(p2spFlags_, flags & kAllFlags); }

bool CP2spTaskStatusDetail::SetUsingResourceCount(uint32_t count) { return AssignIfChanged(usingResourceCount_, count); }

bool CP2spTaskStatusDetail::SetTotalResourceCount(uint32_t count) { return AssignIfChanged(totalResourceCount_, count); }

bool CP2spTaskStatusDetail::SetOriginFileName(const std::u16string& name) {
  return AssignIfChanged(originFileName_, name);
}

}  // namespace QzTessary
