#pragma once

// The per-user key that protects secrets at rest: 32 random bytes in the file
// UserDataFolder()/DataProtection.key, created on first use with mode 0600.
// A key file that others could read or change (a mode wider than 0600, another
// owner, a symbolic link, not a regular file, the wrong length) is refused,
// never used or replaced. Any thread may call these; the file is read anew on
// every call.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tessary::platform {

using ProtectionKey = std::array<uint8_t, 32>;

std::string ProtectionKeyPath();

// The key, created first when there is no key file; nothing when it cannot be
// created or the file is refused.
std::optional<ProtectionKey> LoadOrCreateProtectionKey();

}  // namespace tessary::platform
