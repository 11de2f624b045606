#pragma once

// The one object of class T in the process, made on the first call and
// destroyed at process exit. Its references only count, so no client can
// free it, and it holds no module lock: a process-wide helper does not keep
// the library loaded on its own. Owning thread only, like T.

#include "platform/com/EmbeddedObject.h"

namespace QzTessary {

template <class T>
T* ProcessSingleton() {
  static tessary::platform::EmbeddedObject<T> instance;
  return &instance;
}

}  // namespace QzTessary
