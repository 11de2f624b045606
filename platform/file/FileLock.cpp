#include "platform/file/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {

DWORD FileLock::Acquire(std::u16string_view path, FileLock& lock) {
  lock.Release();
  auto systemPath = ToSystemPath(path);
  if (!systemPath) return InvalidPathError(path);
  // A folder the kernel may only read is still claimed through a lock file
  // that exists there: flock works on a descriptor opened for reading.
  int fd = open(systemPath->c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = open(systemPath->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorForPath(errno, *systemPath);
  // Held by `lock` from here, so every early answer below closes it.
  lock.fd_ = fd;
  struct stat status;
  DWORD error = ERROR_SUCCESS;
  if (fstat(fd, &status) != 0) {
    error = Win32ErrorFromErrno(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = ERROR_ACCESS_DENIED;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : Win32ErrorFromErrno(errno);
  }
  if (error != ERROR_SUCCESS) lock.Release();
  return error;
}

void FileLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace tessary::platform
