#pragma once

// The hardware identity read from this Linux system: adapters from the
// interface list and /sys/class/net, the volume serial from the file-system
// id of the module's volume, the disk serial from /sys/block or udev's data.

#include "platform/hardware/HardwareIdentity.h"

namespace tessary::platform {

class SystemHardwareIdentity : public HardwareIdentity {
 public:
  std::optional<std::vector<NetworkAdapter>> Adapters() const override;
  std::optional<uint32_t> VolumeSerial() const override;
  std::string DiskSerial() const override;
};

}  // namespace tessary::platform
