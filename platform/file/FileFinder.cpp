/*
 * Walks one folder with opendir and readdir and reports each entry with its attributes and size.
 * The constructor opens the folder or records why it could not. Next closes the stream at the end
 * or on a read error, after which further calls return false and error() keeps its value.
 */
#include "platform/file/FileFinder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "platform/file/FileStatus.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {

FileFinder::FileFinder(std::u16string_view folder) {
  auto system_path = ToSystemPath(folder);
  if (!system_path) {
    error_ = InvalidPathError(folder);
    return;
  }
  folder_ = opendir(system_path->c_str());
  if (folder_ != nullptr) return;
  int error = errno;
  if (error == ENOENT) {
    error_ = ERROR_PATH_NOT_FOUND;
  } else if (error == ENOTDIR) {
    error_ = ERROR_DIRECTORY;
  } else {
    error_ = Win32ErrorFromErrno(error);
  }
}

FileFinder::~FileFinder() {
  if (folder_ != nullptr) closedir(static_cast<DIR*>(folder_));
}

bool FileFinder::Next(FileEntry& entry) {
  if (folder_ == nullptr) return false;
  auto* folder = static_cast<DIR*>(folder_);
  for (;;) {
    // readdir returns null both at the end and on failure; only a cleared errno tells them apart.
    errno = 0;
    dirent* item = readdir(folder);
    if (item == nullptr) {
      error_ = errno == 0 ? ERROR_NO_MORE_FILES : Win32ErrorFromErrno(errno);
      closedir(folder);
      folder_ = nullptr;
      return false;
    }
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    FileStatus status;
    // Looked up relative to the open folder, so renaming that folder meanwhile does not matter.
    if (ReadFileStatus(dirfd(folder), name, name, status) != 0) continue;  // gone since the listing
    entry.name = FromSystemName(name);
    entry.attributes = status.attributes;
    entry.size = status.size;
    return true;
  }
}

}  // namespace tessary::platform
