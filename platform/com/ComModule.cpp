/*
 * Keeps the process-wide lock count and a table from class ids to creator functions.
 * GetClassObject looks up the creator, then wraps it in a new ClassFactory, whose own module lock
 * keeps CanUnloadNow at S_FALSE while it lives.
 */
#include "platform/com/ComModule.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include "platform/thread/CriticalSectionLock.h"

namespace tessary::platform {

ComModule& ComModule::Instance() {
  static ComModule* module = new ComModule;
  return *module;
}

// The increment and the value returned are one atomic step, so concurrent callers get distinct
// counts.
LONG ComModule::Lock() { return ++lockCount_; }

LONG ComModule::Unlock() { return --lockCount_; }

LONG ComModule::LockCount() const { return lockCount_.load(); }

HRESULT ComModule::CanUnloadNow() const { return LockCount() == 0 ? S_OK : S_FALSE; }

bool ComModule::RegisterClass(REFCLSID clsid, ObjectCreator creator) {
  CriticalSectionLock guard(criticalSection_);
  for (const ClassEntry& entry : classes_) {
    if (entry.clsid == clsid) return false;
  }
  classes_.push_back({clsid, creator});
  return true;
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ObjectCreator creator = nullptr;
  {
    // Held for the lookup only; the factory is made from the copied creator after the lock is
    // released.
    CriticalSectionLock guard(criticalSection_);
    for (const ClassEntry& entry : classes_) {
      if (entry.clsid == clsid) creator = entry.creator;
    }
  }
  if (creator == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return ComObject<ClassFactory>::CreateInterface(iid, object, creator);
}

}  // namespace tessary::platform
