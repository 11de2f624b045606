#pragma once

// The tracked figures of one resource type of a task's channel info: its
// download size (unset until someone sets it), a speed meter over it and the
// speed the channel info's refresh gives it. Lives while the channel info or
// a client holds it.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/channel/ITaskChannelInfo.h"
#include "task/speed/CSpeedElement.h"

namespace QzTessary {

class CTaskChannelDetail : public tessary::platform::ObjectRoot, public ITaskChannelDetail {
 public:
  static constexpr uint64_t kUnsetSize = ~uint64_t{0};

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  explicit CTaskChannelDetail(uint32_t resourceType) : resourceType_(resourceType) {}

  HRESULT GetResourceType(ULONG* type) override;
  HRESULT GetDownloadSize(ULONGLONG* bytes) override;
  HRESULT GetDownloadSpeed(ULONG* bytesPerSecond) override;

  uint32_t ResourceType() const { return resourceType_; }
  // `bytes` received of this resource type in the run, at `tick`: the size
  // and a sample for the meter.
  void AddSample(uint64_t bytes, uint32_t tick);
  // The meter's speed; 0 while the size is unset.
  uint32_t MeterSpeed();
  void SetSpeed(uint32_t speed) { downloadSpeed_ = speed; }
  uint32_t Speed() const { return downloadSpeed_; }

 private:
  // Owning thread only.
  uint32_t resourceType_;
  uint64_t downloadSize_ = kUnsetSize;
  CSpeedElement meter_;
  uint32_t downloadSpeed_ = 0;
};

}  // namespace QzTessary
