#pragma once

// The COM face of a test object that lives in the test: it answers IUnknown
// and I, and counts no references. `Base` is I itself or a class over I
// that already answers its methods.

#include <type_traits>

#include "tessary/Unknown.h"

namespace tessary::test {

template <class I, class Base = I>
class UncountedSink : public Base {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != InterfaceIdOf(std::type_identity<I>{})) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<I*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
};

}  // namespace tessary::test
