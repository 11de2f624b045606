#pragma once

// Files and folders by UTF-16 path (converted to UTF-8 at the system call,
// '/' separated). Operations that can fail return ERROR_SUCCESS or the Win32
// error number of the failure, so callers can set the thread's last error:
// ERROR_FILE_NOT_FOUND (2), ERROR_PATH_NOT_FOUND (3, the folder is missing
// too), ERROR_ACCESS_DENIED (5), ERROR_FILE_EXISTS (80),
// ERROR_ALREADY_EXISTS (183), ERROR_DIR_NOT_EMPTY (145), ERROR_DISK_FULL
// (112), ERROR_DIRECTORY (267, not a folder), ... An empty path gives
// ERROR_PATH_NOT_FOUND, a path that ToSystemPath refuses ERROR_INVALID_NAME
// (platform/file/SystemPath.h).
// Any thread may call these.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// True when an entry of that name exists (a dangling symbolic link counts).
bool PathExists(std::u16string_view path);

// True when the path is a folder or a symbolic link to one.
bool IsDirectory(std::u16string_view path);

// The FileAttribute bits of the entry.
DWORD ReadAttributes(std::u16string_view path, DWORD& attributes);

// The size of a file (through a symbolic link); a folder gives ERROR_ACCESS_DENIED.
DWORD ReadFileSize(std::u16string_view path, ULONGLONG& size);

// Deletes a file or a symbolic link; a folder gives ERROR_ACCESS_DENIED.
DWORD DeleteFile(std::u16string_view path);

// Removes an empty folder. A symbolic link to a folder is removed itself,
// never what it points to.
DWORD RemoveFolder(std::u16string_view path);

// Creates the folder and every missing folder above it. A folder that exists
// already is a success; a file in its place gives ERROR_FILE_EXISTS.
DWORD CreateFolders(std::u16string_view path);

// Creates an empty file that only its owner may read or write (0600), so a
// library that creates files with wider modes opens it ready-made. An entry
// that exists already is left as it is and is a success; a link in the
// path's last place is never followed.
DWORD CreatePrivateFile(std::u16string_view path);

// Renames or moves a file or folder on the same file system. Without
// `replace` an existing target gives ERROR_ALREADY_EXISTS; with it a file is
// replaced, while a folder target is never replaced (ERROR_ACCESS_DENIED).
// Another file system gives ERROR_NOT_SAME_DEVICE.
DWORD MovePath(std::u16string_view from, std::u16string_view to, bool replace);

}  // namespace tessary::platform
