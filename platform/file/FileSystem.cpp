/*
 * Implements file and folder operations on UTF-16 paths. Each converts its path first, then makes
 * the system call and maps errno to a Win32 number. Deleting, removing and renaming go through
 * FileCalls::Current, so an installed double sees them; the other calls go straight to the system.
 * Several functions look at the path again after a failure, because one errno value can stand for
 * different Win32 errors.
 */
#include "platform/file/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/FileAttributes.h"
#include "platform/file/FileCalls.h"
#include "platform/file/FileStatus.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {
namespace {

// Ignores trailing slashes: "/a/b//" gives "b". A path of slashes only comes back unchanged.
std::string_view LastName(std::string_view path) {
  auto end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return path;
  path = path.substr(0, end + 1);
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path, bool follow_link) {
  struct stat status;
  int result = follow_link ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  return result == 0 && S_ISDIR(status.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

bool PathExists(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  struct stat status;
  return system_path && lstat(system_path->c_str(), &status) == 0;
}

bool IsDirectory(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  return system_path && IsFolder(*system_path, true);
}

DWORD ReadAttributes(std::u16string_view path, DWORD& attributes) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  FileStatus status;
  // The last name is passed separately because the hidden bit depends on it, not on the full path.
  if (int error = ReadFileStatus(AT_FDCWD, system_path->c_str(), LastName(*system_path), status)) {
    return Win32ErrorForPath(error, *system_path);
  }
  attributes = status.attributes;
  return ERROR_SUCCESS;
}

DWORD ReadFileSize(std::u16string_view path, ULONGLONG& size) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  struct stat status;
  if (stat(system_path->c_str(), &status) != 0) return Win32ErrorForPath(errno, *system_path);
  if (S_ISDIR(status.st_mode)) return ERROR_ACCESS_DENIED;
  size = static_cast<ULONGLONG>(status.st_size);
  return ERROR_SUCCESS;
}

DWORD CreatePrivateFile(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  int fd = open(system_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  // O_EXCL makes an existing entry fail with EEXIST, which counts as success; its mode and content
  // are not touched.
  if (fd < 0) return errno == EEXIST ? ERROR_SUCCESS : Win32ErrorForPath(errno, *system_path);
  close(fd);
  return ERROR_SUCCESS;
}

DWORD DeleteFile(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  return Win32ErrorForPath(FileCalls::Current().Unlink(*system_path), *system_path);
}

DWORD RemoveFolder(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  FileCalls& calls = FileCalls::Current();
  // rmdir refuses a link, so a link to a folder is unlinked instead. Links to files and dangling
  // links go on to rmdir and its error handling.
  if (IsLink(*system_path) && IsFolder(*system_path, true)) {
    return Win32ErrorForPath(calls.Unlink(*system_path), *system_path);
  }
  int error = calls.RemoveDirectory(*system_path);
  // ENOTDIR can also mean that a parent in the path is a file. Only when the entry itself exists
  // is it the one that is not a folder.
  if (error == ENOTDIR && !IsFolder(*system_path, false) && PathExists(path)) return ERROR_DIRECTORY;
  if (error == EEXIST) return ERROR_DIR_NOT_EMPTY;  // POSIX allows either for a folder with entries
  return Win32ErrorForPath(error, *system_path);
}

DWORD CreateFolders(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  const std::string& full = *system_path;
  // Each prefix that ends before a '/' (and the whole path) is one folder.
  for (size_t end = full.find_first_not_of('/'); end != std::string::npos;) {
    end = full.find('/', end);
    std::string folder = full.substr(0, end);
    if (mkdir(folder.c_str(), 0777) != 0) {
      int error = errno;
      // EEXIST is normal for parents, and also covers another process creating the same folder at
      // the same time.
      if (error != EEXIST) return Win32ErrorForPath(error, folder);
      // A non-folder at the last step is the requested name itself; at an earlier step it blocks
      // the way to it.
      if (!IsFolder(folder, true)) return end == std::string::npos ? ERROR_FILE_EXISTS : ERROR_PATH_NOT_FOUND;
    }
    if (end != std::string::npos) end = full.find_first_not_of('/', end);
  }
  return ERROR_SUCCESS;
}

DWORD MovePath(std::u16string_view from, std::u16string_view to, bool replace) {
  auto system_from = ToSystemPath(from);
  if (!system_from) return InvalidPathError(from);
  auto system_to = ToSystemPath(to);
  if (!system_to) return InvalidPathError(to);
  // rename could replace an empty folder with another folder, so folder targets are refused
  // beforehand. The link is not followed, so a link to a folder may be replaced.
  if (replace && IsFolder(*system_to, false)) return ERROR_ACCESS_DENIED;
  int error = FileCalls::Current().Rename(*system_from, *system_to, replace);
  if (error == 0) return ERROR_SUCCESS;
  if (error == EEXIST && !replace) return ERROR_ALREADY_EXISTS;
  // ENOENT does not say which side is missing. If the source is still there, the target's folder
  // must be.
  if (error == ENOENT) {
    struct stat status;
    if (lstat(system_from->c_str(), &status) != 0) return Win32ErrorForPath(ENOENT, *system_from);
    return ERROR_PATH_NOT_FOUND;  // the target's folder is missing
  }
  return Win32ErrorFromErrno(error);
}

}  // namespace tessary::platform
