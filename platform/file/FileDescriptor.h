#pragma once

// An open file descriptor with one owner, for work on files that lie in a
// folder the user (or others) may change under us: a file is opened without
// following a final link and without blocking (a FIFO would hang the
// reader), and checked on the descriptor before it is used, so the path is
// never followed twice. Paths are UTF-16 (UTF-8 at the system call).
//
// Threads: any thread; one object is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }

  // A regular file opened for reading. A link in the last place gives
  // ERROR_ACCESS_DENIED, anything but a regular file ERROR_ACCESS_DENIED too;
  // a missing one ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND.
  static DWORD OpenRegularForRead(std::u16string_view path, FileDescriptor& file);
  // A new file opened for writing, with the modes new files get (0666 less
  // the umask). Any entry of that name, a link too, gives ERROR_FILE_EXISTS
  // and is left as it is.
  static DWORD CreateNew(std::u16string_view path, FileDescriptor& file);

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Hands the descriptor to a caller that closes it; this object is closed.
  int Release();
  // The size of the open file.
  DWORD Size(uint64_t& size) const;
  // Up to `length` bytes into `buffer`, going on after interruptions;
  // `read` is 0 at the end of the file. False when the system refuses.
  bool Read(void* buffer, size_t length, size_t& read);
  // All `length` bytes, going on after short writes; false when refused.
  bool Write(const void* bytes, size_t length);
  // ERROR_SUCCESS, or the error of the close (a write the system deferred).
  DWORD Close();

 private:
  int fd_ = -1;
};

}  // namespace tessary::platform
