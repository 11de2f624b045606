#pragma once

// The creation path that the object wrappers share: make the object, run its
// FinalConstruct, hand it out; a failure at any step after the object was made
// destroys it through its own destruction path (FinalRelease, module unlock,
// destructor), so nothing stays counted.

#include "tessary/WinTypes.h"

namespace tessary::platform {

// `make` allocates the wrapper; an exception there (no memory, a failing
// constructor) gives E_OUTOFMEMORY. `handOut` gives the new object to the
// caller and answers whether that worked.
template <class Object, class Make, class HandOut>
HRESULT NewObject(Make make, HandOut handOut) {
  Object* created = nullptr;
  try {
    created = make();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  HRESULT result;
  try {
    result = created->RunFinalConstruct();
  } catch (...) {
    delete created;
    throw;
  }
  if (SUCCEEDED(result)) result = handOut(created);
  if (FAILED(result)) delete created;
  return result;
}

}  // namespace tessary::platform
