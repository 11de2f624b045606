#pragma once

// The status view of a BitTorrent task: the common figures and the task's
// resource counts (from the engine), its peer counts (0 here, no engine
// reports them) and a healthy grade of 1. Filled by each engine answer.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "task/detail/CTaskStatusDetailT.h"
#include "tasktypes/bt/IBtTaskStatusDetail.h"

namespace QzTessary {

// Bits of IBtTaskStatusDetailEvent::OnStatusDetailChanged.
inline constexpr uint32_t kBtDetailUsingResourceCount = 0x1;
inline constexpr uint32_t kBtDetailTotalResourceCount = 0x2;
inline constexpr uint32_t kBtDetailConnectedSeedPeers = 0x4;
inline constexpr uint32_t kBtDetailConnectedBtPeers = 0x8;
inline constexpr uint32_t kBtDetailTotalBtPeers = 0x10;
inline constexpr uint32_t kBtDetailHealthyGrade = 0x20;

class CBtTaskStatusDetail : public CTaskStatusDetailT<IBtTaskStatusDetail> {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  uint32_t GetTypeSpecific() const override { return totalResourceCount_; }

  HRESULT GetUsingResourceCount(ULONG* count) override { return Out(count, usingResourceCount_); }
  HRESULT GetTotalResourceCount(ULONG* count) override { return Out(count, totalResourceCount_); }
  HRESULT GetConnectedSeedPeerCount(ULONG* count) override { return Out(count, connectedSeedPeers_); }
  HRESULT GetConnectedBtPeerCount(ULONG* count) override { return Out(count, connectedBtPeers_); }
  HRESULT GetTotalBtPeerCount(ULONG* count) override { return Out(count, totalBtPeers_); }
  HRESULT GetHealthyGrade(ULONG* grade) override { return Out(grade, healthyGrade_); }
  HRESULT GetP2spTransferingFile(ULONG** positions, ULONG* count) override;
  HRESULT FreeP2spTransferingFileArray(ULONG* positions) override;

  // The Bt figures of one answer; the Bt event bits of what changed.
  uint32_t SetBtFigures(uint32_t usingResources, uint32_t totalResources);

 protected:
  CBtTaskStatusDetail() = default;

 private:
  // Owning thread only.
  uint32_t usingResourceCount_ = 0;
  uint32_t totalResourceCount_ = 0;
  uint32_t connectedSeedPeers_ = 0;
  uint32_t connectedBtPeers_ = 0;
  uint32_t totalBtPeers_ = 0;
  uint32_t healthyGrade_ = 0;
};

}  // namespace QzTessary
