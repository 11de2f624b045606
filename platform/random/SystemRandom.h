#pragma once

// The system's cryptographic random generator. Any thread may call it.

#include <cstddef>

namespace tessary::platform {

// Fills `length` bytes at `buffer`; false (and the buffer unspecified) only
// when the system generator fails.
bool FillRandomBytes(void* buffer, size_t length);

}  // namespace tessary::platform
