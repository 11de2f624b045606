#pragma once

// The bytes of one origin within a resource type's flow; a snapshot.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/flow/IResTypeFlow.h"

namespace QzTessary {

class CResOriginFlow : public tessary::platform::ObjectRoot, public IResOriginFlow {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CResOriginFlow(uint32_t origin, uint64_t bytes) : origin_(origin), bytes_(bytes) {}

  HRESULT GetOrigin(ULONG* origin) override;
  HRESULT GetFlowSize(ULONGLONG* bytes) override;

 private:
  // Immutable after construction.
  const uint32_t origin_;
  const uint64_t bytes_;
};

}  // namespace QzTessary
