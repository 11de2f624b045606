#include "platform/shm/NamedObjectFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/file/Win32Error.h"
#include "platform/thread/Mutex.h"

namespace tessary::platform {
namespace {

constexpr const char* kSharedMemoryFolder = "/dev/shm";

// Enough for any run of creators and removers racing on one name.
constexpr int kAttempts = 16;

bool StillNamedBy(int fd, const std::string& path) {
  struct stat open_file;
  struct stat named_file;
  return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named_file) == 0 && open_file.st_dev == named_file.st_dev &&
         open_file.st_ino == named_file.st_ino;
}

// Removes the name when nobody holds the object `fd` has open; true then.
bool RemoveIfUnheld(int fd, const std::string& path) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  if (StillNamedBy(fd, path)) unlink(path.c_str());
  return true;
}

enum class Existing { kLive, kGone };

Existing RemoveIfStale(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Existing::kGone : Existing::kLive;
  bool removed = RemoveIfUnheld(fd, path);
  close(fd);
  return removed ? Existing::kGone : Existing::kLive;
}

void* MapAll(int fd, size_t size) {
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : view;
}

// The objects this process has open. When it exits normally, the names of
// those nobody else holds go with it, as they would had every owner been
// destroyed: an object kept to the end (the statistics section is) would
// otherwise stay in /dev/shm until a process of the same namespace came.
struct HeldName {
  int fd;
  std::string path;
  pid_t process;  // a forked child inherits the list, not the objects
};

struct HeldNames {
  Mutex lock;
  std::vector<HeldName> names TESSARY_GUARDED_BY(lock);
};

HeldNames& TheHeldNames() {
  static HeldNames* held = new HeldNames;  // never destroyed: read at exit
  return *held;
}

void RemoveHeldNamesAtExit() {
  HeldNames& held = TheHeldNames();
  // A thread caught inside Create or a destructor must not hang the exit.
  if (!held.lock.TryLock()) return;
  for (const HeldName& name : held.names) {
    if (name.process == getpid()) RemoveIfUnheld(name.fd, name.path);
  }
  held.lock.Unlock();
}

void Hold(int fd, const std::string& path) {
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(&RemoveHeldNamesAtExit); });
  HeldNames& held = TheHeldNames();
  MutexLock guard(held.lock);
  held.names.push_back({fd, path, getpid()});
}

void Release(int fd) {
  HeldNames& held = TheHeldNames();
  MutexLock guard(held.lock);
  std::erase_if(held.names, [&](const HeldName& name) { return name.fd == fd && name.process == getpid(); });
}

}  // namespace

NamedObjectFile::NamedObjectFile(std::string path, int fd, void* view, size_t size)
    : path_(std::move(path)), fd_(fd), view_(view), size_(size) {
  Hold(fd_, path_);
}

NamedObjectFile::~NamedObjectFile() {
  Release(fd_);
  munmap(view_, size_);
  RemoveIfUnheld(fd_, path_);  // the last holder takes the name with it
  close(fd_);
}

std::unique_ptr<NamedObjectFile> NamedObjectFile::Create(const std::string& path, size_t size, Initializer initialize,
                                                         DWORD& error) {
  if (size == 0) {
    error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  int fd = open(kSharedMemoryFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = Win32ErrorFromErrno(errno);
    return nullptr;
  }
  void* view = nullptr;
  auto fail = [&](DWORD failure) -> std::unique_ptr<NamedObjectFile> {
    if (view != nullptr) munmap(view, size);
    close(fd);
    error = failure;
    return nullptr;
  };
  if (flock(fd, LOCK_SH) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(Win32ErrorFromErrno(errno));
  view = MapAll(fd, size);
  if (view == nullptr) return fail(Win32ErrorFromErrno(errno));
  if (initialize != nullptr) initialize(view, size);
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      error = ERROR_SUCCESS;
      return std::unique_ptr<NamedObjectFile>(new NamedObjectFile(path, fd, view, size));
    }
    if (errno != EEXIST) return fail(Win32ErrorFromErrno(errno));
    if (RemoveIfStale(path) == Existing::kLive) break;
  }
  return fail(ERROR_ALREADY_EXISTS);
}

std::unique_ptr<NamedObjectFile> NamedObjectFile::Open(const std::string& path, DWORD& error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error = Win32ErrorForPath(errno, path);
      return nullptr;
    }
    if (RemoveIfUnheld(fd, path)) {
      close(fd);
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    // An exclusive lock is only ever held for a moment, by a remover.
    if (flock(fd, LOCK_SH) != 0 || !StillNamedBy(fd, path)) {
      close(fd);
      continue;  // removed meanwhile; the name may have a new object
    }
    struct stat status;
    void* view = fstat(fd, &status) == 0 && status.st_size > 0 ? MapAll(fd, static_cast<size_t>(status.st_size)) : nullptr;
    if (view == nullptr) {
      close(fd);
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::unique_ptr<NamedObjectFile>(new NamedObjectFile(path, fd, view, static_cast<size_t>(status.st_size)));
  }
  error = ERROR_FILE_NOT_FOUND;
  return nullptr;
}

}  // namespace tessary::platform
