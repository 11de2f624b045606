#pragma once

// The utilities' own last-error code, set on the calling thread where a
// function reports a bad argument; callers that care read it with
// platform GetLastError. Any thread.

#include <cstdint>

namespace tessary {

inline constexpr uint32_t kUtilErrorBadArgument = 20100001;

void SetLastErrorCode(uint32_t code);

}  // namespace tessary
