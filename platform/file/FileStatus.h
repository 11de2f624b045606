#pragma once

// What the file layer reports about one entry, read without following a
// final symbolic link for the link bit and through it for the rest.
// Internal to platform/file. Any thread may call it.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

struct FileStatus {
  DWORD attributes = 0;
  ULONGLONG size = 0;  // 0 for folders
};

// Reads the entry `path` (relative to the folder descriptor `folder`, which
// may be AT_FDCWD) whose own name is `name`. Returns 0 or the errno value.
int ReadFileStatus(int folder, const char* path, std::string_view name, FileStatus& status);

}  // namespace tessary::platform
