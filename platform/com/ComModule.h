#pragma once

// The COM module: the one per-process record behind the library's COM
// exports. It counts what keeps the library in use (every live object, every
// LockServer(TRUE)), holds the module's critical section and the class table
// that DllGetClassObject looks classes up in.
//
// Threads: Lock, Unlock, LockCount and CanUnloadNow from any thread (the
// count is atomic). The class table is guarded by the critical section, so
// RegisterClass and GetClassObject may be called from any thread too.

#include <atomic>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/thread/CriticalSection.h"
#include "tessary/WinTypes.h"

struct IUnknown;

namespace tessary::platform {

// Makes a new object of a class for its class factory: with `outer` null a
// plain object, else an aggregated one or CLASS_E_NOAGGREGATION; the object
// is queried for `iid` into *object.
using ObjectCreator = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

class ComModule {
 public:
  // The process's module. It is never destroyed, so objects released late in
  // the process's exit still find it.
  static ComModule& Instance();

  ComModule() = default;
  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

  // Both answer the new count.
  LONG Lock();
  LONG Unlock();
  LONG LockCount() const;
  // S_OK when nothing holds the module, else S_FALSE.
  HRESULT CanUnloadNow() const;

  // Recursive for the thread that holds it.
  platform::CriticalSection& CriticalSection() TESSARY_RETURN_CAPABILITY(criticalSection_) {
    return criticalSection_;
  }

  // Adds a class to the table; false, keeping the first, when `clsid` is
  // there already.
  bool RegisterClass(REFCLSID clsid, ObjectCreator creator);
  // A new class factory of `clsid` queried for `iid`: E_POINTER for a null
  // `object`, CLASS_E_CLASSNOTAVAILABLE for a class not in the table.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);

 private:
  struct ClassEntry {
    CLSID clsid;
    ObjectCreator creator;
  };

  // Any thread.
  std::atomic<LONG> lockCount_{0};
  platform::CriticalSection criticalSection_;
  std::vector<ClassEntry> classes_ TESSARY_GUARDED_BY(criticalSection_);
};

}  // namespace tessary::platform
