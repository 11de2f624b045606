#pragma once

// An exclusive advisory lock on a lock file, held for as long as the object
// lives: how one process claims a folder that only one may write at a time.
// The lock is taken without waiting; a second claimant (another process, or
// another object in this one) is refused at once. Taking it creates the lock
// file when it is missing; a link in its place is refused, never followed.
// The file itself stays behind when the lock goes: its contents mean nothing.
//
// Threads: any thread; one object is used by one thread at a time.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// The answer of FileLock::Acquire when another holder has the lock.
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // ERROR_SUCCESS with the lock held; ERROR_LOCK_VIOLATION when someone else
  // holds it; ERROR_ACCESS_DENIED for a link or anything but a regular file
  // there; else the error of the open.
  static DWORD Acquire(std::u16string_view path, FileLock& lock);

  bool IsHeld() const { return fd_ >= 0; }
  // Lets the lock go (closing the file drops it).
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace tessary::platform
