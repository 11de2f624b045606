#pragma once

// Protection of the current user's secrets at rest (stored passwords):
// authenticated encryption (AES-256-GCM) under the per-user key of
// ProtectionKey.h, with a fresh random nonce for every blob.
//
// Blob layout: "TDP" and version 1 (4 bytes, authenticated too), the 12-byte
// nonce, the encrypted secret (as long as the secret), the 16-byte tag.
//
// Any thread may call these.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessary::platform {

// The protected form of `secret`; nothing when the key cannot be had.
std::optional<std::vector<uint8_t>> ProtectData(std::span<const uint8_t> secret);

// The secret of a blob made by ProtectData for this user; nothing when the
// blob is not one, was changed in any byte, or the key cannot be had.
std::optional<std::vector<uint8_t>> UnprotectData(std::span<const uint8_t> blob);

}  // namespace tessary::platform
