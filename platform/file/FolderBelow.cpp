/*
 * Each operation lets Reach walk to the folder that holds the last name, then acts on that name
 * through the open descriptor, so renaming a folder higher up cannot redirect it. Reach reports
 * errno values, which the callers turn into a Win32 number or a BOOL. Removing a tree deletes as
 * it goes, so a FALSE may leave the tree partly emptied.
 */
#include "platform/file/FolderBelow.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file/FolderNames.h"
#include "platform/file/PathGuard.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {
namespace {

// The folder that holds the last name of `relative` below `folder`, and
// that name; 0 or the errno value (ELOOP or ENOTDIR for a link on the way).
int Reach(std::u16string_view folder, std::u16string_view relative, Descriptor& holder, std::string& name) {
  auto top = ToSystemPath(folder);
  auto below = ToSystemPath(relative);
  // EINVAL marks a path refused as text, before anything is opened; ErrorOf turns it into
  // ERROR_INVALID_NAME.
  if (!top || !below || !IsSafeRelativePath(relative)) return EINVAL;
  holder.reset(open(top->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (holder.get() < 0) return errno;
  size_t start = 0;
  // For "a/b/c" the loop opens "a", then "b" relative to it, and ends with `start` at 4, so that
  // "c" is left as the name and is not opened here.
  for (size_t slash = below->find('/'); slash != std::string::npos; slash = below->find('/', start)) {
    const std::string step = below->substr(start, slash - start);
    start = slash + 1;
    if (step.empty()) continue;
    int next = openat(holder.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return errno;
    // The parent is closed only now, because openat above still needed it.
    holder.reset(next);
  }
  name = below->substr(start);
  return name.empty() ? EINVAL : 0;
}

DWORD ErrorOf(int error, std::u16string_view relative) {
  if (error == EINVAL) return ERROR_INVALID_NAME;
  if (error == ELOOP || error == ENOTDIR) return ERROR_ACCESS_DENIED;
  return Win32ErrorForPath(error, std::string(ToSystemPath(relative).value_or("")));
}

// Empties `fd` of folders and "Thumbs.db" files; false when anything stays.
bool EmptyOfLeftovers(int fd) {
  std::vector<std::string> names;
  if (ReadFolderNames(fd, names) != 0) return false;
  bool empty = true;
  // An entry that has to stay does not end the loop: the rest is still tried, and `empty`
  // remembers the failure.
  for (const std::string& name : names) {
    struct stat status;
    // An entry that vanished since the listing also counts as one that stays.
    if (fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      empty = false;
    } else if (S_ISDIR(status.st_mode)) {
      Descriptor child(openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // The order matters: a folder can be removed only once it is empty. The old value of `empty`
      // comes last in the chain, since in front it would skip the removal after an earlier
      // failure.
      empty = child.get() >= 0 && EmptyOfLeftovers(child.get()) && unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 &&
              empty;
    } else if (S_ISREG(status.st_mode) && strcasecmp(name.c_str(), "Thumbs.db") == 0) {
      empty = unlinkat(fd, name.c_str(), 0) == 0 && empty;
    } else {
      empty = false;
    }
  }
  return empty;
}

}  // namespace

DWORD RemoveFileBelow(std::u16string_view folder, std::u16string_view relative) {
  Descriptor holder;
  std::string name;
  int error = Reach(folder, relative, holder, name);
  if (error == 0 && unlinkat(holder.get(), name.c_str(), 0) != 0) error = errno;
  // ENOENT may also come from Reach, when `folder` or a folder on the way is missing; then nothing
  // can have the name either.
  if (error == ENOENT) return ERROR_SUCCESS;
  return error == 0 ? ERROR_SUCCESS : ErrorOf(error, relative);
}

BOOL EntryExistsBelow(std::u16string_view folder, std::u16string_view relative) {
  Descriptor holder;
  std::string name;
  struct stat status;
  const int error = Reach(folder, relative, holder, name);
  // A plain file where a folder is expected, `folder` itself included, gives TRUE here as well.
  if (error == ELOOP || error == ENOTDIR) return TRUE;
  return error == 0 && fstatat(holder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? TRUE : FALSE;
}

BOOL RemoveEmptyTreeBelow(std::u16string_view folder, std::u16string_view relative) {
  Descriptor holder;
  std::string name;
  if (Reach(folder, relative, holder, name) != 0) return FALSE;
  // A tree that does not exist fails at this open and gives FALSE, just like one that could not be
  // removed.
  Descriptor tree(openat(holder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return tree.get() >= 0 && EmptyOfLeftovers(tree.get()) && unlinkat(holder.get(), name.c_str(), AT_REMOVEDIR) == 0
             ? TRUE
             : FALSE;
}

}  // namespace tessary::platform
