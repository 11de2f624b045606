#pragma once

// The engine's files lie in save folders other local users may write to, so
// each one is opened without following a final link and without blocking,
// and checked on the open descriptor: a link, a FIFO or a second name planted
// in its place is never written through or waited on. A finished file never
// replaces an entry that has its name. Paths are UTF-8. Any thread.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace brevix {

// An open descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // The size of the open file; nothing when it cannot be asked.
  std::optional<uint64_t> Size() const;

 private:
  int fd_ = -1;
};

// `path` opened with `flags` (the access mode, O_CREAT, O_EXCL, O_APPEND;
// never O_TRUNC, which would empty whatever the name opens before the check)
// and made with `mode`; an invalid handle (errno set) unless it is a regular
// file with one name. A final link is never followed (ELOOP) and a FIFO never
// waited on.
FileHandle OpenOwnFile(const std::string& path, int flags, mode_t mode = 0644);

// Gives `from` the name `to` unless an entry has that name (EEXIST); false
// with errno set when it does not move.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

// True when any entry, a dangling link too, has that name.
bool NameTaken(const std::string& path);

// True when what is opened as `relative` ('/'-separated) below `folder` is
// the task's own: no entry on the way is a link, the folders are folders,
// and the file, where there is one yet, is a regular file with one name (or
// a folder, which no open as a file gets through).
bool IsOwnPathBelow(const std::string& folder, const std::string& relative);

}  // namespace brevix
