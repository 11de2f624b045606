#pragma once

// The status view of a magnet task: the common figures and the engine's
// resource counts while it fetches the torrent.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "task/detail/CTaskStatusDetailT.h"
#include "tasktypes/magnet/IMagnetTask.h"

namespace QzTessary {

// Bits of IMagnetTaskStatusDetailEvent::OnStatusDetailChanged.
inline constexpr uint32_t kMagnetDetailUsingResourceCount = 0x1;
inline constexpr uint32_t kMagnetDetailTotalResourceCount = 0x2;

class CMagnetTaskStatusDetail : public CTaskStatusDetailT<IMagnetTaskStatusDetail> {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  uint32_t GetTypeSpecific() const override { return totalResourceCount_; }

  HRESULT GetTotalResourceCount(ULONG* count) override { return Out(count, totalResourceCount_); }
  HRESULT GetUsingResourceCount(ULONG* count) override { return Out(count, usingResourceCount_); }

  // The magnet event bits of what changed.
  uint32_t SetResourceCounts(uint32_t usingResources, uint32_t totalResources);

 protected:
  CMagnetTaskStatusDetail() = default;

 private:
  // Owning thread only.
  uint32_t totalResourceCount_ = 0;
  uint32_t usingResourceCount_ = 0;
};

}  // namespace QzTessary
