/*
 * Lets a test set the adapters, volume serial and disk serial that the peer id code reads, and
 * change them between calls, since the fields are returned as they stand.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hardware/HardwareIdentity.h"

namespace tessary::test {

// A hardware identity set by the test; `broken` makes every read throw.
struct FakeHardwareIdentity : platform::HardwareIdentity {
  // Starts as an empty list, not as nullopt: the adapters could be read and there are none.
  std::optional<std::vector<platform::NetworkAdapter>> adapters =
      std::vector<platform::NetworkAdapter>{};
  std::optional<uint32_t> volume;
  std::string disk;
  bool broken = false;

  std::optional<std::vector<platform::NetworkAdapter>> Adapters() const override {
    if (broken) throw std::runtime_error("adapter list");
    return adapters;
  }
  std::optional<uint32_t> VolumeSerial() const override { return volume; }
  std::string DiskSerial() const override { return disk; }
};

inline platform::NetworkAdapter Adapter(const std::string& description,
                                        std::array<uint8_t, 6> address) {
  return {description, address};
}

}  // namespace tessary::test
