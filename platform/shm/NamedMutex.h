#pragma once

// A named mutex shared by the processes of one user, owned by a thread and
// recursive, as Windows mutexes are. A mutex whose owner died (a crashed
// process, an ended thread) is simply free for the next waiter.
//
// Any thread may wait; only the owning thread may release. One object may be
// used by several threads of the process. Destroying it releases what the
// destroying thread owns; no other thread may own it through this object then.

#include <memory>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

class NamedObjectFile;

class NamedMutex {
 public:
  // Opens the mutex of that name, creating it (not owned) when there is none.
  // ERROR_INVALID_NAME for an empty name or one holding a NUL or a lone
  // surrogate.
  static std::unique_ptr<NamedMutex> Open(std::u16string_view name, DWORD& error);

  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits up to `timeout_ms` (INFINITE: no limit) to own the mutex:
  // WAIT_OBJECT_0 once owned, WAIT_TIMEOUT, or WAIT_FAILED.
  DWORD Wait(DWORD timeout_ms);

  // Releases one ownership; false when the calling thread does not own it.
  bool Release();

 private:
  explicit NamedMutex(std::unique_ptr<NamedObjectFile> file);

  const std::unique_ptr<NamedObjectFile> file_;
};

}  // namespace tessary::platform
