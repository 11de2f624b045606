#include "platform/file/FolderStaging.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mbedtls/sha256.h>
#include <mbedtls/version.h>

#include "platform/file/CheckedFileRead.h"
#include "platform/file/DescriptorWrite.h"
#include "platform/file/FolderNames.h"
#include "platform/file/FolderTreeRemoval.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {
namespace {

// The SHA-256 of the bytes passed to Add.
class Sha256 {
 public:
  Sha256() {
    mbedtls_sha256_init(&context_);
#if MBEDTLS_VERSION_MAJOR >= 3
    mbedtls_sha256_starts(&context_, 0);
#else
    mbedtls_sha256_starts_ret(&context_, 0);
#endif
  }
  ~Sha256() { mbedtls_sha256_free(&context_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const char* bytes, size_t length) {
#if MBEDTLS_VERSION_MAJOR >= 3
    mbedtls_sha256_update(&context_, reinterpret_cast<const unsigned char*>(bytes), length);
#else
    mbedtls_sha256_update_ret(&context_, reinterpret_cast<const unsigned char*>(bytes), length);
#endif
  }
  void Finish(std::array<uint8_t, 32>& digest) {
#if MBEDTLS_VERSION_MAJOR >= 3
    mbedtls_sha256_finish(&context_, digest.data());
#else
    mbedtls_sha256_finish_ret(&context_, digest.data());
#endif
  }

 private:
  mbedtls_sha256_context context_;
};

// Copies the open file `from` to the new file `name` in `to`, taking its digest.
int CopyFile(int from, int to, const char* name, std::array<uint8_t, 32>& digest) {
  Descriptor copy(openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (copy.get() < 0 || fchmod(copy.get(), 0644) != 0) return errno;
  Sha256 hash;
  char chunk[64 * 1024];
  for (;;) {
    ssize_t got = read(from, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    hash.Add(chunk, static_cast<size_t>(got));
    if (!WriteWhole(copy.get(), chunk, static_cast<size_t>(got))) return errno;
  }
  hash.Finish(digest);
  // On the disk before the copy can move into place.
  return fsync(copy.get()) == 0 ? 0 : errno;
}

class TreeCopy {
 public:
  TreeCopy(std::vector<FolderStaging::File>& files, std::vector<std::string>& folders)
      : files_(files), folders_(folders) {}

  // Copies the content of the open folder `from` into the open folder `to`;
  // `below` is the name of `from` below the top with a '/' after it.
  int CopyFolder(int from, int to, const std::string& below) {
    std::vector<std::string> names;
    if (int error = ReadFolderNames(from, names)) return error;
    for (const std::string& name : names) {
      if (int error = CopyEntry(from, to, name, below + name)) return error;
    }
    return 0;
  }

 private:
  int CopyEntry(int from, int to, const std::string& name, const std::string& relative) {
    // Anything but a folder or a file is refused before it is opened (a
    // device may act on an open), and what is opened, without following a
    // link or blocking, is checked again on the descriptor.
    struct stat entry {};
    if (fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(entry.st_mode) && !S_ISREG(entry.st_mode)) return EACCES;
    Descriptor source(openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0) return errno == ELOOP ? EACCES : errno;
    struct stat status {};
    if (fstat(source.get(), &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) {
      if (mkdirat(to, name.c_str(), 0755) != 0) return errno;
      Descriptor copy(openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (copy.get() < 0 || fchmod(copy.get(), 0755) != 0) return errno;
      folders_.push_back(relative);
      return CopyFolder(source.get(), copy.get(), relative + "/");
    }
    // A second link would let whoever holds it change the file after the check.
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || !IsOwnedByUserOrRoot(status.st_uid, status.st_mode)) {
      return EACCES;
    }
    FolderStaging::File file{relative, {}};
    if (int error = CopyFile(source.get(), to, name.c_str(), file.sha256)) return error;
    files_.push_back(std::move(file));
    return 0;
  }

  std::vector<FolderStaging::File>& files_;
  std::vector<std::string>& folders_;
};

}  // namespace

void FolderStaging::Discard() {
  if (!path_.empty()) RemoveFolderTree(path_);
  path_.clear();
  files_.clear();
  folders_.clear();
}

DWORD FolderStaging::Stage(std::u16string_view source, std::u16string_view prefix) {
  auto system_source = ToSystemPath(source);
  auto system_prefix = ToSystemPath(prefix);
  if (!system_source) return InvalidPathError(source);
  if (!system_prefix) return InvalidPathError(prefix);
  std::string parent, name;
  if (!SplitLastName(*system_source, parent, name)) return ERROR_INVALID_NAME;
  // The source's own name is opened relative to its folder, never through a link.
  Descriptor above(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (above.get() < 0) return Win32ErrorForPath(errno, *system_source);
  Descriptor from(openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (from.get() < 0) return errno == ELOOP || errno == ENOTDIR ? ERROR_ACCESS_DENIED : Win32ErrorForPath(errno, *system_source);

  std::string staging = *system_prefix + "XXXXXX";
  if (mkdtemp(staging.data()) == nullptr) return Win32ErrorForPath(errno, staging);
  Discard();
  path_ = FromSystemName(staging);
  Descriptor to(open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  int error = to.get() < 0 ? errno : TreeCopy(files_, folders_).CopyFolder(from.get(), to.get(), "");
  if (error == 0 && fsync(to.get()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return Win32ErrorFromErrno(error);
  }
  return ERROR_SUCCESS;
}

DWORD FolderStaging::Publish() {
  auto system_path = ToSystemPath(path_);
  if (!system_path) return InvalidPathError(path_);
  Descriptor top(open(system_path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (top.get() < 0 || fchmod(top.get(), 0755) != 0) return Win32ErrorForPath(errno, *system_path);
  return ERROR_SUCCESS;
}

}  // namespace tessary::platform
