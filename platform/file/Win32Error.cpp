/*
 * Turns the errno of a failed system call into a Win32 error number. A fixed table does most of
 * the work; a missing path gets a second look at the file system, because ENOENT alone does not
 * say whether the entry or its folder is missing.
 */
#include "platform/file/Win32Error.h"

#include <cerrno>
#include <sys/stat.h>

namespace tessary::platform {

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_IO_DEVICE;
    // An errno without a case above ends here, so callers get a failure code for it and never
    // ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
  }
}

// Trailing slashes are skipped before the folder is cut off: for "/a/b/" end is 3 and slash is 2,
// which leaves "/a".
DWORD Win32ErrorForPath(int error, const std::string& path) {
  if (error != ENOENT) return Win32ErrorFromErrno(error);
  std::string::size_type end = path.find_last_not_of('/');
  std::string::size_type slash = end == std::string::npos ? end : path.rfind('/', end);
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;  // relative to the working folder
  // For "/x" slash is 0 and substr would give an empty path, so the root is spelled out.
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat status;
  bool folder_exists = stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  return folder_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace tessary::platform
