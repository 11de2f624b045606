/*
 * Deletes depth first: RemoveFolderTree opens the folder above the target, and from there
 * RemoveEntry and EmptyFolder call each other down the tree, a folder going once its content is
 * gone. One descriptor per level stays open during the descent. Errors come back up as errno
 * values and become Win32 numbers only at the top.
 */
#include "platform/file/FolderTreeRemoval.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file/FolderNames.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {
namespace {

int RemoveEntry(int folder, const char* name);

int EmptyFolder(int fd) {
  std::vector<std::string> names;
  if (int error = ReadFolderNames(fd, names)) return error;
  for (const std::string& name : names) {
    // The first failure ends the whole walk, since a folder that keeps one entry could not be
    // removed anyway.
    if (int error = RemoveEntry(fd, name.c_str())) return error;
  }
  return 0;
}

// Removes `name` in `folder`: a folder with its content, anything else
// (a link to a folder too) as itself.
int RemoveEntry(int folder, const char* name) {
  struct stat status;
  // Without AT_SYMLINK_NOFOLLOW a link to a folder would look like a folder here and miss the
  // plain unlink below.
  if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return unlinkat(folder, name, 0) == 0 ? 0 : errno;
  Descriptor child(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (child.get() < 0) {
    // Swapped for a link or a file since the check: remove that instead.
    if (errno == ELOOP || errno == ENOTDIR) return unlinkat(folder, name, 0) == 0 ? 0 : errno;
    return errno;
  }
  if (int error = EmptyFolder(child.get())) return error;
  // This still fails if something was added to the folder after its names were read.
  return unlinkat(folder, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

DWORD RemoveFolderTree(std::u16string_view path) {
  auto system_path = ToSystemPath(path);
  if (!system_path) return InvalidPathError(path);
  std::string parent, name;
  if (!SplitLastName(*system_path, parent, name)) return ERROR_INVALID_NAME;
  const std::string& text = *system_path;
  Descriptor folder(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return Win32ErrorForPath(errno, text);
  // RemoveEntry takes an entry of any kind, so a `path` that names a plain file is removed too.
  int error = RemoveEntry(folder.get(), name.c_str());
  return error == 0 ? ERROR_SUCCESS : Win32ErrorForPath(error, text);
}

}  // namespace tessary::platform
