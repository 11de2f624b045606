#pragma once

// Remembers the thread that created it, so an owning-thread class can check
// at each public entry that it is called there. The check costs nothing in a
// release build; in a debug build a call from another thread prints where it
// happened and aborts. The caller's place is taken by default, so an entry
// checks with one line: `owner_.DCheckCalledOnOwningThread();`.
//
// Threads: any thread may ask; the owner is fixed at construction.

#include <source_location>

#include "tessary/WinTypes.h"

namespace tessary::platform {

class OwningThreadChecker {
 public:
  OwningThreadChecker();

  bool CalledOnOwningThread() const;
  DWORD OwningThreadId() const { return owner_; }

  void DCheckCalledOnOwningThread(std::source_location where = std::source_location::current()) const {
#ifndef NDEBUG
    if (!CalledOnOwningThread()) {
      FailWrongThread(where);
    }
#else
    (void)where;
#endif
  }

 private:
  [[noreturn]] void FailWrongThread(const std::source_location& where) const;

  // Immutable after construction.
  const DWORD owner_;
};

}  // namespace tessary::platform
