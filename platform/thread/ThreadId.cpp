#include "platform/thread/ThreadId.h"

#include <unistd.h>

DWORD GetCurrentThreadId() {
  // One system call per thread; the id is asked for at every owning-thread check.
  thread_local const DWORD id = static_cast<DWORD>(gettid());
  return id;
}
