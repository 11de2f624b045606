#pragma once

// Copying and moving one file with progress and cancel, by UTF-16 path.
// Neither ever replaces an entry at the target, and a failed or cancelled
// attempt leaves no file of its own there: a partial copy is removed, while a
// target that existed before is never touched. Errors are Win32 numbers as in
// platform/file/FileSystem.h, plus ERROR_REQUEST_ABORTED when the progress
// routine asked to stop.
//
// Threads: any thread; the progress routine runs on the calling thread.

#include <functional>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

inline constexpr DWORD ERROR_REQUEST_ABORTED = 1235;

// Told the bytes written so far and the file's size after each piece;
// answers false to cancel the transfer.
using TransferProgress = std::function<bool(ULONGLONG transferred, ULONGLONG total)>;

// Copies the regular file `from` (through a symbolic link) to the new file
// `to`, with the source's permission bits, flushed to the disk before it
// counts as done. An existing `to` gives ERROR_FILE_EXISTS; a source that is
// no regular file (a folder, a pipe) ERROR_ACCESS_DENIED.
DWORD CopyFileWithProgress(std::u16string_view from, std::u16string_view to, const TransferProgress& progress);

// Moves `from` to `to`. On one file system it is a rename, which reports no
// progress; across file systems a regular file is copied, flushed and only
// then removed at its source (a source that cannot be removed takes the copy
// back, so the file is never in both places). An existing `to` gives
// ERROR_ALREADY_EXISTS; anything but a regular file across file systems
// ERROR_NOT_SAME_DEVICE.
DWORD MoveFileWithProgress(std::u16string_view from, std::u16string_view to, const TransferProgress& progress);

}  // namespace tessary::platform
