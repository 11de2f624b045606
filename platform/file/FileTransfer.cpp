#include "platform/file/FileTransfer.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/FileCalls.h"
#include "platform/file/FileSystem.h"
#include "platform/file/SystemPath.h"
#include "platform/file/Win32Error.h"

namespace tessary::platform {
namespace {

constexpr size_t kPieceBytes = 1 << 20;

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

// Removes the entry at `path` only while it is still the file open as `fd`,
// so a file put there by someone else after the copy began stays.
void RemoveOwnFile(int fd, const std::string& path) {
  struct stat own;
  struct stat there;
  if (fstat(fd, &own) != 0 || lstat(path.c_str(), &there) != 0) return;
  if (own.st_dev == there.st_dev && own.st_ino == there.st_ino) FileCalls::Current().Unlink(path);
}

// Writes the open `in` into `out` piece by piece; 0 or the failure's number.
DWORD CopyContent(int in, int out, ULONGLONG total, const TransferProgress& progress) {
  FileCalls& calls = FileCalls::Current();
  auto piece = std::make_unique<char[]>(kPieceBytes);
  ULONGLONG transferred = 0;
  for (;;) {
    ssize_t got = read(in, piece.get(), kPieceBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Win32ErrorFromErrno(errno);
    if (got == 0) break;
    if (int error = calls.WriteAll(out, piece.get(), static_cast<size_t>(got))) return Win32ErrorFromErrno(error);
    transferred += static_cast<ULONGLONG>(got);
    if (progress && !progress(transferred, total < transferred ? transferred : total)) return ERROR_REQUEST_ABORTED;
  }
  if (int error = calls.Flush(out)) return Win32ErrorFromErrno(error);
  return ERROR_SUCCESS;
}

// Copies `from` to the new file `to`; `finish` runs once the copy is on the
// disk, while it is still open, and its failure takes the copy back too.
DWORD CopySystemPaths(const std::string& from, const std::string& to, bool follow_link,
                      const TransferProgress& progress, const std::function<DWORD()>& finish) {
  // Non-blocking open, so a pipe in the source's place cannot hold the thread.
  Descriptor in(open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW)));
  if (in.get() < 0) return Win32ErrorForPath(errno, from);
  struct stat source;
  if (fstat(in.get(), &source) != 0) return Win32ErrorFromErrno(errno);
  if (!S_ISREG(source.st_mode)) return ERROR_ACCESS_DENIED;
  // O_EXCL: never onto an existing entry, and never through a link there.
  Descriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, source.st_mode & 0777));
  if (out.get() < 0) return errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorForPath(errno, to);
  DWORD error = CopyContent(in.get(), out.get(), static_cast<ULONGLONG>(source.st_size), progress);
  if (error == ERROR_SUCCESS && finish) error = finish();
  if (error != ERROR_SUCCESS) RemoveOwnFile(out.get(), to);
  return error;
}

}  // namespace

DWORD CopyFileWithProgress(std::u16string_view from, std::u16string_view to, const TransferProgress& progress) {
  auto system_from = ToSystemPath(from);
  if (!system_from) return InvalidPathError(from);
  auto system_to = ToSystemPath(to);
  if (!system_to) return InvalidPathError(to);
  return CopySystemPaths(*system_from, *system_to, true, progress, nullptr);
}

DWORD MoveFileWithProgress(std::u16string_view from, std::u16string_view to, const TransferProgress& progress) {
  DWORD renamed = MovePath(from, to, false);
  if (renamed != ERROR_NOT_SAME_DEVICE) return renamed;
  auto system_from = ToSystemPath(from);
  auto system_to = ToSystemPath(to);  // both valid: MovePath has checked them
  struct stat source;
  if (lstat(system_from->c_str(), &source) != 0) return Win32ErrorForPath(errno, *system_from);
  if (!S_ISREG(source.st_mode)) return ERROR_NOT_SAME_DEVICE;
  const std::string& source_path = *system_from;
  DWORD moved = CopySystemPaths(source_path, *system_to, false, progress, [&source_path] {
    return Win32ErrorForPath(FileCalls::Current().Unlink(source_path), source_path);
  });
  return moved == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : moved;
}

}  // namespace tessary::platform
