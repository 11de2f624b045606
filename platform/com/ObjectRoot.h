#pragma once

// The base of every COM object class of the kernel. It keeps the reference
// count of the single-thread model: a plain counter, since each object is
// used on one thread only; the module lock count is the only atomic.
//
// A class derives (publicly, once) from ObjectRoot and from its interfaces,
// lists its InterfaceMap() (see InterfaceEntry.h) and is made as one of the
// wrappers, which implement IUnknown over this count: ComObject (a plain
// object), AggregatedObject (part of an outer object) or EmbeddedObject (a
// member of another object). It may hide FinalConstruct, run once the object
// is complete (a failure destroys the new object), and FinalRelease, run
// before the object is destroyed, with functions of the same name.
//
// Owning thread only.

#include "tessary/WinTypes.h"

namespace tessary::platform {

class ObjectRoot {
 public:
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;

  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

 protected:
  ObjectRoot() = default;
  ~ObjectRoot() = default;

  // For the wrappers.
  ULONG InternalAddRef() { return ++refCount_; }
  ULONG InternalRelease() { return --refCount_; }
  // From here on, references taken and given back while the object is being
  // destroyed (by FinalRelease, say) never bring the count to zero again.
  void MarkDestroying() { refCount_ = kDestroyingCount; }

 private:
  static constexpr ULONG kDestroyingCount = 1u << 30;

  ULONG refCount_ = 0;
};

}  // namespace tessary::platform
