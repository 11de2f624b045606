#pragma once

// UTF-16 paths and the UTF-8 bytes the system calls take and give. Any
// thread may call these.

#include <optional>
#include <string>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// The UTF-8 form of `path`, with U+DC80..U+DCFF turned back into the bytes
// FromSystemName made them from; nothing for an empty path, one holding a
// NUL (the system call would cut it short) or one that FromSystemName would
// not give back (another lone surrogate, escaped bytes that spell UTF-8):
// each would name another file. The error for such a path is
// InvalidPathError(path).
std::optional<std::string> ToSystemPath(std::u16string_view path);

// The UTF-16 form of a name the system gave. A byte that is not part of
// well-formed UTF-8 (a name another program wrote in GBK, say) becomes the
// lone surrogate U+DC00 + byte, so that the name can be named again.
std::u16string FromSystemName(std::string_view name);

// ERROR_PATH_NOT_FOUND for an empty path, ERROR_INVALID_NAME for the others.
DWORD InvalidPathError(std::u16string_view path);

}  // namespace tessary::platform
