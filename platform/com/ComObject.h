#pragma once

// A plain COM object of class T (see ObjectRoot.h): it holds a module lock
// from construction to destruction, and its last Release runs FinalRelease,
// gives the module lock back and deletes the object. A new object starts with
// no reference; the creation functions hand out the first.
//
// Owning thread only, like T.

#include <utility>

#include "platform/com/ComModule.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/NewObject.h"
#include "platform/com/ObjectRoot.h"
#include "tessary/Unknown.h"

namespace tessary::platform {

template <class T>
class ComObject final : public T {
 public:
  template <class... Args>
  explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {
    ComModule::Instance().Lock();
  }

  ~ComObject() {
    this->MarkDestroying();
    this->FinalRelease();
    ComModule::Instance().Unlock();
  }

  // A new object queried for `iid`: E_POINTER for a null `object`, the
  // failure of FinalConstruct or of the query (the object is then gone).
  template <class... Args>
  static HRESULT CreateInterface(REFIID iid, void** object, Args&&... args) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return NewObject<ComObject>([&] { return new ComObject(std::forward<Args>(args)...); },
                                [&](ComObject* created) { return created->QueryInterface(iid, object); });
  }

  // A new object held by `object`, for the program's own use of the class.
  template <class... Args>
  static HRESULT Create(ComPtr<ComObject>& object, Args&&... args) {
    object.Reset();
    return NewObject<ComObject>([&] { return new ComObject(std::forward<Args>(args)...); },
                                [&](ComObject* created) {
                                  object = created;
                                  return S_OK;
                                });
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return FindInterface(this, T::InterfaceMap(), iid, object);
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    ULONG count = this->InternalRelease();
    if (count == 0) delete this;
    return count;
  }

  // Creation only: FinalConstruct with a reference held, so that the object
  // may take and give back references to itself meanwhile.
  HRESULT RunFinalConstruct() {
    this->InternalAddRef();
    HRESULT result = this->FinalConstruct();
    this->InternalRelease();
    return result;
  }
};

}  // namespace tessary::platform
