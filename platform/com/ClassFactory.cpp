/*
 * Passes creation requests to the stored creator function and turns LockServer calls into changes
 * of the module's lock count.
 */
#include "platform/com/ClassFactory.h"

namespace tessary::platform {

std::span<const InterfaceEntry> ClassFactory::InterfaceMap() {
  static constexpr InterfaceEntry kMap[] = {InterfaceEntryFor<ClassFactory, IClassFactory>()};
  return kMap;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return creator_(outer, iid, object);
}

// Each TRUE needs a matching FALSE, or the count never returns to zero.
HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    ComModule::Instance().Lock();
  } else {
    ComModule::Instance().Unlock();
  }
  return S_OK;
}

}  // namespace tessary::platform
