#pragma once

// The flow of one resource type: its origins in key order, each with its
// bytes; a snapshot made for one GetFlowInfo answer.
//
// Threads: owning thread only.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/flow/IResTypeFlow.h"

namespace QzTessary {

class CResTypeFlow : public tessary::platform::ObjectRoot, public IResTypeFlow {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  explicit CResTypeFlow(uint32_t resourceType) : resourceType_(resourceType) {}

  // FinalConstruct's place: the origin objects; a failure to make one is
  // the object's failure.
  HRESULT AddOrigins(const std::map<uint32_t, uint64_t>& origins);

  HRESULT GetResourceType(ULONG* type) override;
  HRESULT GetOriginCount(ULONG* count) override;
  HRESULT GetOriginItem(ULONG index, IResOriginFlow** origin) override;

 private:
  // Owning thread only.
  const uint32_t resourceType_;
  std::vector<tessary::platform::ComPtr<IResOriginFlow>> origins_;
};

}  // namespace QzTessary
