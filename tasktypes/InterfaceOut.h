#pragma once

// How the task types' objects hand a held object to an interface out
// parameter: the pointer must be given and hold nothing yet, so that no
// reference the caller holds is overwritten and lost. Owning thread of the
// object.

#include "tessary/WinTypes.h"

namespace QzTessary {

// `held` AddRef'd into `out`; E_INVALIDARG for a null or filled out pointer,
// E_FAIL while nothing is held.
template <class I, class Held>
HRESULT InterfaceToOut(Held* held, I** out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  if (held == nullptr) return E_FAIL;
  *out = held;
  (*out)->AddRef();
  return S_OK;
}

}  // namespace QzTessary
