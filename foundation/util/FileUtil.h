#pragma once

// File and folder utilities by UTF-16 path. A null or empty path is a bad
// argument. Stateless; any thread.

#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

// TRUE when the path exists and is not a folder.
BOOL FileExists(const std::u16string& path);
// TRUE when the path is a folder; a bad argument sets last error 20100001.
BOOL DirectoryExists(const std::u16string& path);
// TRUE when the folder exists already or was made with every folder above it.
BOOL CreateDirectoryRecursive(const std::u16string& path);
// The size of a file; all ones for a folder, a failure or a bad argument
// (which also sets last error 20100001).
uint64_t GetFileSize64(const std::u16string& path);
// Exactly one trailing separator, the platform's; a path of separators
// only becomes empty.
std::u16string EnsureTrailingBackslash(const std::u16string& path);
// Mode 0 deletes nothing; modes 1 and 3 delete the file; others nothing.
// TRUE when no file is there afterwards.
BOOL RemoveTaskFile(const std::u16string& path, uint32_t mode);
// Replaces code units 0-31 and \ / : * ? " < > | by '_'; a name of dots
// only, which would name the folder itself or its parent, becomes "_".
void SanitizeFileName(std::u16string& name);
// Deletes the folder and everything in it. A symbolic link inside is
// removed itself and never followed. FALSE at the first entry that cannot
// be deleted, and for paths of PATH_MAX (4096) characters or more.
BOOL DeleteDirectoryRecursive(const std::u16string& path);
// Removes a tree that holds nothing but folders and "Thumbs.db" files (which
// it deletes); any other file keeps its folder and every folder above it.
// With `remove_self` the folder itself goes too. FALSE when anything stays.
BOOL RemoveEmptyDirectoryTree(const std::u16string& directory, BOOL remove_self);

}  // namespace tessary
