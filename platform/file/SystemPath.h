#pragma once

// A UTF-16 path as the system calls take it: UTF-8. Any thread may call it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/WinTypes.h"

namespace tessary::platform {

// The UTF-8 form of `path`; nothing for an empty path, one holding a NUL
// (the system call would cut it short) or a lone surrogate (it has no UTF-8
// form): either would name another file. The error for such a path is
// InvalidPathError(path).
std::optional<std::string> ToSystemPath(std::u16string_view path);

// ERROR_PATH_NOT_FOUND for an empty path, ERROR_INVALID_NAME for the others.
DWORD InvalidPathError(std::u16string_view path);

}  // namespace tessary::platform
