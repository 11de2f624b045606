#pragma once

// The Win32 error number that stands for a failed system call, so callers can
// keep the kernel's error numbers and set the thread's last error from them.
// Any thread may call these.

#include <string>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// Error numbers the file layer answers beside those of WinTypes.h.
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// The plain mapping of an errno value; ENOENT gives ERROR_FILE_NOT_FOUND.
DWORD Win32ErrorFromErrno(int error);

// As above, but a missing entry whose folder is missing too gives
// ERROR_PATH_NOT_FOUND, as Windows tells the two apart.
DWORD Win32ErrorForPath(int error, const std::string& path);

}  // namespace tessary::platform
