/*
 * Walks down from `base` holding one descriptor at a time: each name is made if missing, opened
 * relative to the folder above, and checked for owner and mode before the next step. The check
 * reads the open descriptor, so it judges the very folder in which the next one is made.
 */
#include "platform/file/SharedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file/FolderNames.h"
#include "platform/file/Win32Error.h"
#include "platform/log/DiagnosticLog.h"

namespace tessary::platform {
namespace {

// 0, or the errno value; EACCES for a folder another user can change.
int CheckFolder(int fd, const std::string& path) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return errno;
  if (!IsFolderOthersCanChange(status.st_uid, status.st_mode)) return 0;
  LogCause("a shared folder another user can change is not used: " + path);
  return EACCES;
}

}  // namespace

bool IsFolderOthersCanChange(unsigned owner, unsigned mode) {
  if ((mode & S_ISVTX) != 0) return false;
  // For a process of user 1001, a folder of user 1000 with mode 0755 gives true because its owner
  // may write, while the same mode owned by root or by 1001 gives false.
  const bool anotherOwner = owner != geteuid() && owner != 0;
  return (mode & S_IWOTH) != 0 || (anotherOwner && (mode & (S_IWUSR | S_IWGRP)) != 0);
}

DWORD MakeSharedFolders(std::string_view base, std::string_view relative) {
  std::string path(base);
  // `base` may itself be a link, as it is opened without O_NOFOLLOW; the check then judges the
  // folder it leads to.
  Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return Win32ErrorForPath(errno, path);
  if (int error = CheckFolder(folder.get(), path)) return Win32ErrorFromErrno(error);
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string name(relative.substr(start, end - start));
    start = end + 1;
    // Doubled or trailing separators are skipped, and an empty `relative` only checks `base`.
    if (name.empty()) continue;
    if (name == "." || name == "..") return ERROR_INVALID_NAME;
    path += "/" + name;
    // EEXIST is no failure: the open and the check below decide whether what is already there can
    // be used.
    if (mkdirat(folder.get(), name.c_str(), 0755) != 0 && errno != EEXIST) return Win32ErrorForPath(errno, path);
    // A link planted under that name fails here (ELOOP or ENOTDIR), never followed.
    int next = openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // errno is saved first, since the calls made while logging could change it.
      int error = errno;
      LogCause("a shared folder is no plain folder: " + path);
      return error == ELOOP || error == ENOTDIR ? ERROR_ACCESS_DENIED : Win32ErrorForPath(error, path);
    }
    folder.reset(next);
    if (int error = CheckFolder(folder.get(), path)) return Win32ErrorFromErrno(error);
  }
  return ERROR_SUCCESS;
}

}  // namespace tessary::platform
