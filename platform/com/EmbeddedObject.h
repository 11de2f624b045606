#pragma once

// An object of class T that is a member of another object and lives exactly
// as long as it: its references only count, and its last Release never
// deletes it. FinalConstruct runs when it is constructed (its result is kept
// for the owner to check) and FinalRelease when it is destroyed. It holds no
// module lock of its own; its owner does.
//
// Owning thread only, like T.

#include <utility>

#include "platform/com/InterfaceEntry.h"
#include "tessary/Unknown.h"

namespace tessary::platform {

template <class T>
class EmbeddedObject final : public T {
 public:
  template <class... Args>
  explicit EmbeddedObject(Args&&... args) : T(std::forward<Args>(args)...) {
    finalConstructResult_ = this->FinalConstruct();
  }

  ~EmbeddedObject() { this->FinalRelease(); }

  HRESULT FinalConstructResult() const { return finalConstructResult_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return FindInterface(this, T::InterfaceMap(), iid, object);
  }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override { return this->InternalRelease(); }

 private:
  // Immutable after construction.
  HRESULT finalConstructResult_ = S_OK;
};

}  // namespace tessary::platform
