#pragma once

// The hardware identity of this computer, behind a provider that tests can
// replace: the network adapters with their addresses, the serial number of
// the volume that holds the kernel module and a disk serial number. Any
// thread may call these.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::platform {

struct NetworkAdapter {
  // Names the adapter and its driver; the word "Virtual" marks an adapter
  // that no physical device backs.
  std::string description;
  std::array<uint8_t, 6> address{};
};

class HardwareIdentity {
 public:
  virtual ~HardwareIdentity() = default;

  // The adapters with a 6-byte address, in the system's order; nothing when
  // the list cannot be read.
  virtual std::optional<std::vector<NetworkAdapter>> Adapters() const = 0;
  // The 32-bit serial number of the volume that holds the kernel module.
  virtual std::optional<uint32_t> VolumeSerial() const = 0;
  // The serial number of the first physical disk, without spaces; empty when unknown.
  virtual std::string DiskSerial() const = 0;

  // The provider in use: the system's own until another is installed.
  static std::shared_ptr<const HardwareIdentity> Current();
  // Replaces the provider for the rest of the process (tests); null restores the system's.
  static void Install(std::shared_ptr<const HardwareIdentity> provider);
};

}  // namespace tessary::platform
