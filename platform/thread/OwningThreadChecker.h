#pragma once

// Remembers the thread that created it, so an owning-thread class can check
// at each public entry that it is called there. The check costs nothing in a
// release build; in a debug build a call from another thread prints where it
// happened and aborts.
//
// Threads: any thread may ask; the owner is fixed at construction.

#include "tessary/WinTypes.h"

namespace tessary::platform {

class OwningThreadChecker {
 public:
  OwningThreadChecker();

  bool CalledOnOwningThread() const;
  DWORD OwningThreadId() const { return owner_; }

  // `where` names the entry, for the message.
  void DCheckCalledOnOwningThread(const char* where) const {
#ifndef NDEBUG
    if (!CalledOnOwningThread()) {
      FailWrongThread(where);
    }
#else
    (void)where;
#endif
  }

 private:
  [[noreturn]] void FailWrongThread(const char* where) const;

  // Immutable after construction.
  const DWORD owner_;
};

}  // namespace tessary::platform
