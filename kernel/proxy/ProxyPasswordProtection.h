#pragma once

// The password field of a stored proxy record: the password's UTF-8,
// protected for the current user. Older versions wrote it in the clear;
// such a field is still read, and said to be in the clear, so the caller
// can write it again protected. Any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace QzTessary {

// The field for `password`: empty for an empty password; nothing when the
// password cannot be protected (it is then not to be stored at all).
std::optional<std::vector<uint8_t>> ProtectProxyPassword(const std::u16string& password);

struct ProxyPasswordField {
  std::u16string password;
  // Read as plain UTF-8 of an older record, to be written back protected.
  bool inClear = false;
};

// A field that does not unprotect is the plain UTF-8 of an older record. A
// field shaped as a protected blob that does not open (the key is gone, the
// bytes were changed) reads as an unavailable, empty password: its
// ciphertext is never taken for the password (a proxy would be sent it),
// and it is not offered for writing
// back, so that a lost key never overwrites what it could still open.
ProxyPasswordField ReadProxyPasswordField(std::span<const uint8_t> field);

}  // namespace QzTessary
