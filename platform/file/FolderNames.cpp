/*
 * Holds the steps the descriptor walks have in common: closing a descriptor, listing an open
 * folder, and splitting a path purely as text.
 */
#include "platform/file/FolderNames.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tessary::platform {

Descriptor::~Descriptor() { reset(-1); }

void Descriptor::reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

int ReadFolderNames(int fd, std::vector<std::string>& names) {
  // closedir closes the descriptor it was given, so the listing gets a duplicate and the caller's
  // `fd` stays open. Both share one read position.
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    int error = errno;
    close(copy);
    return error;
  }
  // readdir returns null at the end and on an error alike; only an errno cleared before each call
  // tells them apart.
  errno = 0;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  int error = errno;
  closedir(listing);
  return error;
}

bool SplitLastName(std::string path, std::string& parent, std::string& name) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return false;
  path.resize(end + 1);
  size_t slash = path.rfind('/');
  // "a/b//" gives "a" and "b", "/b" gives "/" and "b", and a bare "b" gives "." and "b".
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name != "." && name != "..";
}

}  // namespace tessary::platform
