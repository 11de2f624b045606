#pragma once

// The standard class object of a class in the module's class table: it makes
// objects through the class's creation function, and LockServer holds or
// gives back a module lock. Made per DllGetClassObject request as a plain
// object, so a held factory keeps the module loaded too.
//
// Any thread that may make objects of its class.

#include <span>

#include "platform/com/ComModule.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "tessary/Unknown.h"

namespace tessary::platform {

class ClassFactory : public ObjectRoot, public IClassFactory {
 public:
  explicit ClassFactory(ObjectCreator creator) : creator_(creator) {}

  static std::span<const InterfaceEntry> InterfaceMap();

  // E_POINTER for a null `object`; otherwise what the creation function
  // answers (CLASS_E_NOAGGREGATION for an outer object the class refuses).
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  // Immutable after construction.
  const ObjectCreator creator_;
};

}  // namespace tessary::platform
