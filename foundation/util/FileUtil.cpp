/*
 * Wraps the platform's file calls with argument checks and BOOL results, and adds path and name
 * clean-up. The two tree removals differ: DeleteDirectoryRecursive hands the whole job to
 * RemoveFolderTree, while RemoveEmptyDirectoryTree walks the tree itself and gives up at content
 * it must not delete.
 */
#include "foundation/util/FileUtil.h"

#include "foundation/util/AsciiCase.h"
#include "foundation/util/LastErrorCode.h"
#include "foundation/util/PathText.h"
#include "foundation/util/RemoveFolderTree.h"
#include "platform/file/FileAttributes.h"
#include "platform/file/FileFinder.h"
#include "platform/file/FileSystem.h"

namespace tessary {

namespace {

constexpr size_t kMaxPathLength = 4096;
constexpr uint64_t kNoSize = ~uint64_t{0};

bool IsLink(const platform::FileEntry& entry) {
  return (entry.attributes & platform::FileAttribute::kReparsePoint) != 0;
}

// A link to a folder does not count as a folder, so the walk below does not leave the tree through
// it.
bool IsFolder(const platform::FileEntry& entry) {
  return (entry.attributes & platform::FileAttribute::kDirectory) != 0 && !IsLink(entry);
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  return EnsureTrailingBackslash(folder) + name;
}

}  // namespace

BOOL FileExists(const std::u16string& path) {
  if (path.empty()) return FALSE;
  // A link or special file passes too, as long as the platform does not call it a directory.
  return platform::PathExists(path) && !platform::IsDirectory(path) ? TRUE : FALSE;
}

BOOL DirectoryExists(const std::u16string& path) {
  if (path.empty()) {
    SetLastErrorCode(kUtilErrorBadArgument);
    return FALSE;
  }
  return platform::IsDirectory(path) ? TRUE : FALSE;
}

BOOL CreateDirectoryRecursive(const std::u16string& path) {
  if (path.empty()) return FALSE;
  if (platform::IsDirectory(path)) return TRUE;
  return platform::CreateFolders(path) == ERROR_SUCCESS ? TRUE : FALSE;
}

uint64_t GetFileSize64(const std::u16string& path) {
  if (path.empty()) {
    SetLastErrorCode(kUtilErrorBadArgument);
    return kNoSize;
  }
  ULONGLONG size = 0;
  // Folders are ruled out first, so they give the failure value whatever size the platform would
  // report.
  if (platform::IsDirectory(path) || platform::ReadFileSize(path, size) != ERROR_SUCCESS) {
    return kNoSize;
  }
  return size;
}

std::u16string EnsureTrailingBackslash(const std::u16string& path) {
  const size_t last = path.find_last_not_of(u"\\/");
  if (last == std::u16string::npos) return {};
  // Cuts after the last character that is no separator, then adds one: a path ending in "b\//"
  // ends in "b" and a single separator.
  return path.substr(0, last + 1) + kPathSeparator;
}

BOOL RemoveTaskFile(const std::u16string& path, uint32_t mode) {
  // Mode 0 answers TRUE without looking at the disk.
  if (mode == 0) return TRUE;
  // The delete result is dropped because the check below decides: a file that was already gone
  // counts as success.
  if (mode == 1 || mode == 3) platform::DeleteFile(path);
  return platform::PathExists(path) ? FALSE : TRUE;
}

void SanitizeFileName(std::u16string& name) {
  static const std::u16string_view kInvalid = u"\\/:*?\"<>|";
  for (char16_t& c : name) {
    if (c < 0x20 || kInvalid.find(c) != std::u16string_view::npos) c = u'_';
  }
  // "..." becomes "_"; an empty name stays empty.
  if (!name.empty() && name.find_first_not_of(u'.') == std::u16string::npos) name = u"_";
}

BOOL DeleteDirectoryRecursive(const std::u16string& path) {
  if (path.size() >= kMaxPathLength) return FALSE;
  return QzGlobal::RemoveFolderTree(path);
}

BOOL RemoveEmptyDirectoryTree(const std::u16string& directory, BOOL remove_self) {
  platform::FileFinder finder(directory);
  platform::FileEntry entry;
  BOOL result = TRUE;
  while (finder.Next(entry)) {
    const std::u16string child = Join(directory, entry.name);
    if (IsFolder(entry)) {
      // A failure is remembered but the loop goes on, so sibling folders are still cleaned.
      // Subfolders are removed themselves even when the top folder is to stay.
      if (!RemoveEmptyDirectoryTree(child, TRUE)) result = FALSE;
    } else if (!IsLink(entry) && EqualsIgnoreAsciiCase(entry.name, u"Thumbs.db")) {
      // One that stays keeps the tree from being empty, removed or not.
      const DWORD error = platform::DeleteFile(child);
      // A file that vanished in the meantime counts as deleted.
      if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) result = FALSE;
    } else {
      // Any other file, or a link, ends the walk of this folder at once; what was deleted before
      // it stays deleted.
      return FALSE;
    }
  }
  // The folder goes last, once its entries are gone.
  if (result && remove_self) {
    result = platform::RemoveFolder(directory) == ERROR_SUCCESS ? TRUE : FALSE;
  }
  return result;
}

}  // namespace tessary
