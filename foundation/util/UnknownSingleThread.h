#pragma once
// Base of the small COM objects that live on one thread: a plain reference
// count that starts at 1, and a lock on the COM module for as long as the
// object exists, so the library is not unloaded under it.
//
// A derived class answers AddRef with InternalAddRef and Release with
// InternalRelease; the last Release deletes the object. Destroying an object
// by other means while references are outstanding is reported through
// ReportAssertionFailure (the destructor cannot throw).
//
// Threads: the thread that uses the object; counts are not interlocked.

#include <string>

#include "tessary/WinTypes.h"

namespace QzGlobal {

class CUnknownSingleThread {
 public:
  // `name`: the derived class's name, for the assertion text.
  explicit CUnknownSingleThread(const char* name);
  CUnknownSingleThread(const CUnknownSingleThread&) = delete;
  CUnknownSingleThread& operator=(const CUnknownSingleThread&) = delete;
  virtual ~CUnknownSingleThread();

 protected:
  ULONG InternalAddRef() { return ++refCount_; }
  // The new count; at the last reference the object is deleted (with the
  // count at 1, so the destructor's check passes) and 0 is answered.
  ULONG InternalRelease();

 private:
  std::string name_;
  ULONG refCount_ = 1;
};

}  // namespace QzGlobal
