/*
 * Compares the caller's thread id with the one taken at construction; a mismatch is reported on
 * stderr before the process aborts.
 */
#include "platform/thread/OwningThreadChecker.h"

#include <cstdio>
#include <cstdlib>

#include "platform/thread/ThreadId.h"

namespace tessary::platform {

// The constructing thread becomes the owner, so build the object on the thread that will use it.
OwningThreadChecker::OwningThreadChecker() : owner_(GetCurrentThreadId()) {}

bool OwningThreadChecker::CalledOnOwningThread() const { return GetCurrentThreadId() == owner_; }

void OwningThreadChecker::FailWrongThread(const std::source_location& where) const {
  std::fprintf(stderr, "%s (%s:%u) called on thread %u; it belongs to thread %u\n", where.function_name(),
               where.file_name(), static_cast<unsigned>(where.line()), static_cast<unsigned>(GetCurrentThreadId()),
               static_cast<unsigned>(owner_));
  std::abort();
}

}  // namespace tessary::platform
