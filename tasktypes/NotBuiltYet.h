#pragma once

// The answer of a slot whose class exists before its behaviour: the out
// pointer is cleared and E_NOTIMPL given, as for any operation a class does
// not implement. The later work that builds the slot replaces the call.

#include "tessary/WinTypes.h"

namespace QzTessary {

template <class T>
HRESULT NotBuiltYet(T** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace QzTessary
