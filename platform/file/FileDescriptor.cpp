/*
 * Opens, reads, writes and closes files through a descriptor that has a single owner, where -1
 * means closed. Both open functions first close what the target object held, so after a failure it
 * is closed rather than still on the old file. Release and Close both reset the field, which keeps
 * a descriptor from being closed twice.
 */
#include "platform/file/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/file/DescriptorWrite.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // A self-move would otherwise close the descriptor it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

DWORD FileDescriptor::OpenRegularForRead(std::u16string_view path, FileDescriptor& file) {
  file.Close();
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  int fd = open(system_path->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // With O_NOFOLLOW, a link in the last place fails with ELOOP.
  if (fd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorForPath(errno, *system_path);
  // Owns the descriptor from here, so each early return below closes it; `file` receives it only
  // once all checks pass.
  FileDescriptor opened;
  opened.fd_ = fd;
  struct stat status;
  if (fstat(fd, &status) != 0) return Win32ErrorFromErrno(errno);
  if (!S_ISREG(status.st_mode)) return ERROR_ACCESS_DENIED;
  // Reads of a regular file never block; clear the flag for the reader's sake.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Win32ErrorFromErrno(errno);
  file = std::move(opened);
  return ERROR_SUCCESS;
}

DWORD FileDescriptor::CreateNew(std::u16string_view path, FileDescriptor& file) {
  file.Close();
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  int fd = open(system_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorForPath(errno, *system_path);
  file.fd_ = fd;
  return ERROR_SUCCESS;
}

int FileDescriptor::Release() { return std::exchange(fd_, -1); }

// On a closed object fstat fails on -1, so the caller gets an error and `size` is left alone.
DWORD FileDescriptor::Size(uint64_t& size) const {
  struct stat status;
  if (fstat(fd_, &status) != 0) return Win32ErrorFromErrno(errno);
  size = static_cast<uint64_t>(status.st_size);
  return ERROR_SUCCESS;
}

bool FileDescriptor::Read(void* buffer, size_t length, size_t& read) {
  read = 0;
  if (!IsOpen()) return false;
  for (;;) {
    ssize_t got = ::read(fd_, buffer, length);
    if (got >= 0) {
      read = static_cast<size_t>(got);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool FileDescriptor::Write(const void* bytes, size_t length) { return IsOpen() && WriteWhole(fd_, bytes, length); }

DWORD FileDescriptor::Close() {
  if (fd_ < 0) return ERROR_SUCCESS;
  // The field is reset before the result is known: a failed close must not be retried, as the
  // number may already belong to another file.
  int result = close(std::exchange(fd_, -1));
  return result == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

}  // namespace tessary::platform
