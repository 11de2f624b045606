#pragma once

// The 12-digit MAC texts of the peer id: formatting, the filter of addresses
// that identify no computer (placeholders, virtual and tunnel adapters) and
// the choice of an adapter. Pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hardware/HardwareIdentity.h"

// Twelve upper-case hexadecimal digits.
std::string FormatMacText(const std::array<uint8_t, 6>& address);

// True when the text matches one of the filter patterns ('N' matches any character).
bool IsFilteredMac(std::string_view mac);

// True for twelve upper-case hexadecimal digits, the only MAC text an id holds.
bool IsMacText(std::string_view text);

// The MAC text of the first of the first 16 adapters that is neither a
// dial-up, tunnel or virtual adapter by its description nor filtered.
std::optional<std::string> ChooseAdapterMac(
    const std::vector<tessary::platform::NetworkAdapter>& adapters);

// True when `mac` is not filtered and is the address of one of the first 16 adapters.
bool IsAdapterMac(std::string_view mac,
                  const std::vector<tessary::platform::NetworkAdapter>& adapters);

// The volume serial as "%02X" of its four bytes from the lowest, then "0000".
std::string FormatVolumeSerialText(uint32_t serial);
