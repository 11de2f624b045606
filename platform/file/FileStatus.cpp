/*
 * Builds the attribute bits and size of one entry from up to two stat calls. The first looks at
 * the entry itself to detect a link, the second at the link's target.
 */
#include "platform/file/FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file/FileAttributes.h"

namespace tessary::platform {

int ReadFileStatus(int folder, const char* path, std::string_view name, FileStatus& status) {
  struct stat entry;
  if (fstatat(folder, path, &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  DWORD attributes = 0;
  if (S_ISLNK(entry.st_mode)) {
    attributes |= FileAttribute::kReparsePoint;
    struct stat target;
    // A link to a folder thus carries both kReparsePoint and kDirectory, 0x410; a dangling one
    // keeps its own data and reports size 0.
    if (fstatat(folder, path, &target, 0) == 0) entry = target;  // a dangling link stays a link
  }
  if (S_ISDIR(entry.st_mode)) {
    attributes |= FileAttribute::kDirectory;
  } else if ((entry.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FileAttribute::kReadOnly;
  }
  if (name.size() > 0 && name[0] == '.' && name != "." && name != "..") attributes |= FileAttribute::kHidden;
  // kNormal stands alone, so it is set only when no other bit is.
  status.attributes = attributes != 0 ? attributes : FileAttribute::kNormal;
  status.size = S_ISREG(entry.st_mode) ? static_cast<ULONGLONG>(entry.st_size) : 0;
  return 0;
}

}  // namespace tessary::platform
