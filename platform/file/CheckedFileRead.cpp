/*
 * Reads a whole small file into memory after checking it. The folder check goes by path before the
 * open; type, size and owner are then taken from the open descriptor, so they describe the very
 * file that is read. Any failed step gives no content, never a partial one.
 */
#include "platform/file/CheckedFileRead.h"

#include "platform/file/SharedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::platform {

bool IsOwnedByUserOrRoot(unsigned owner, unsigned mode) {
  return (owner == geteuid() || owner == 0) && (mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Walks up by cutting the text at the last slash: "/a/b" checks "/a" then "/", while "a/b" checks
// "a" then ".".
bool FoldersTrusted(const std::string& path) {
  std::string folder = path;
  for (;;) {
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || IsFolderOthersCanChange(status.st_uid, status.st_mode)) return false;
    if (folder == "/" || folder == ".") return true;
  }
}

}  // namespace

std::optional<std::string> ReadCheckedFile(const std::string& path, const FileChecks& checks) {
  if (checks.trusted_folders && !FoldersTrusted(path)) return std::nullopt;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_size) <= checks.max_size &&
      (!checks.trusted_owner || IsOwnedByUserOrRoot(status.st_uid, status.st_mode))) {
    std::string bytes;
    char chunk[16 * 1024];
    ssize_t got = 0;
    // The cap holds while reading too: the file may grow meanwhile.
    while (bytes.size() <= checks.max_size && ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))) {
      if (got > 0) bytes.append(chunk, static_cast<size_t>(got));
    }
    // With a cap of 10, a 10-byte file needs a second read that returns 0 to be accepted; 11 bytes
    // end the loop with got at 11 and are dropped.
    if (got == 0 && bytes.size() <= checks.max_size) content = std::move(bytes);
  }
  close(fd);
  return content;
}

}  // namespace tessary::platform
