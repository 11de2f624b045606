#pragma once

// A COM object a host keeps on its stack: it answers the interfaces it
// derives from and counts its references only so the host can see that the
// kernel let it go. The native client and the host tests share it.

#include "tessary/Unknown.h"

namespace tessary::example {

template <class First, class... Rest>
class StackComObject : public First, public Rest... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    const bool found = Answer<First>(iid, object) || (Answer<Rest>(iid, object) || ...);
    if (!found && iid == IID_IUnknown) *object = static_cast<First*>(this);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }

  ULONG references = 0;

 protected:
  ~StackComObject() = default;

 private:
  template <class I>
  bool Answer(REFIID iid, void** object) {
    if (iid != platform::IidOf<I>()) return false;
    *object = static_cast<I*>(this);
    return true;
  }
};

}  // namespace tessary::example
