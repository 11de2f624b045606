#pragma once

// Writes to an open descriptor. Any thread.

#include <cstddef>

namespace tessary::platform {

// Writes all `length` bytes, going on after short writes and interruptions;
// false (errno set) when the system refuses.
bool WriteWhole(int fd, const void* bytes, size_t length);

}  // namespace tessary::platform
