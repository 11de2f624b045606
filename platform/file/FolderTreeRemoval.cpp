#include "platform/file/FolderTreeRemoval.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {
namespace {

// Closes a descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

int RemoveEntry(int folder, const char* name);

// The names in the open folder `fd`, read before any is removed: a folder
// that changes while it is read may skip or repeat entries.
int ReadNames(int fd, std::vector<std::string>& names) {
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    int error = errno;
    close(copy);
    return error;
  }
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

int EmptyFolder(int fd) {
  std::vector<std::string> names;
  if (int error = ReadNames(fd, names)) return error;
  for (const std::string& name : names) {
    if (int error = RemoveEntry(fd, name.c_str())) return error;
  }
  return 0;
}

// Removes `name` in `folder`: a folder with its content, anything else
// (a link to a folder too) as itself.
int RemoveEntry(int folder, const char* name) {
  struct stat status;
  if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return unlinkat(folder, name, 0) == 0 ? 0 : errno;
  Descriptor child(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (child.get() < 0) {
    // Swapped for a link or a file since the check: remove that instead.
    if (errno == ELOOP || errno == ENOTDIR) return unlinkat(folder, name, 0) == 0 ? 0 : errno;
    return errno;
  }
  if (int error = EmptyFolder(child.get())) return error;
  return unlinkat(folder, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

DWORD RemoveFolderTree(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  std::string text = *system_path;
  size_t end = text.find_last_not_of('/');
  if (end == std::string::npos) return ERROR_INVALID_NAME;
  text.resize(end + 1);
  size_t slash = text.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name == "." || name == "..") return ERROR_INVALID_NAME;
  Descriptor folder(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return Win32ErrorForPath(errno, text);
  int error = RemoveEntry(folder.get(), name.c_str());
  return error == 0 ? ERROR_SUCCESS : Win32ErrorForPath(error, text);
}

}  // namespace tessary::platform
