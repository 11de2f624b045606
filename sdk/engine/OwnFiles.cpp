#include "sdk/engine/OwnFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace brevix {

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) close(fd_);
}

std::optional<uint64_t> FileHandle::Size() const {
  struct stat status {};
  if (fd_ < 0 || fstat(fd_, &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

FileHandle OpenOwnFile(const std::string& path, int flags, mode_t mode) {
  FileHandle file(open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  if (!file) return file;
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return FileHandle();
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
    errno = EPERM;
    return FileHandle();
  }
  return file;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without RENAME_NOREPLACE: a second name fails on a taken one.
  if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  // Nor hard links: look first, at the cost of a race.
  if (NameTaken(to)) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

bool NameTaken(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

bool IsOwnPathBelow(const std::string& folder, const std::string& relative) {
  std::string path = folder;
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = relative.size();
    if (end > start) {
      path += "/" + relative.substr(start, end - start);
      struct stat status {};
      // What is not there yet is made by whoever opens it.
      if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
      // A folder in a file's place is no way out: opening it as a file fails.
      const bool own = S_ISDIR(status.st_mode) || (last && S_ISREG(status.st_mode) && status.st_nlink == 1);
      if (!own) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace brevix
