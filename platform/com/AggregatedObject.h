#pragma once

// An object of class T made as a part of an outer object (aggregation). This
// is the inner unknown that the outer object holds: it answers IUnknown with
// itself and keeps its own count; every other id is answered from T's map by
// the contained object, whose references count on the outer object. Like a
// plain object it holds a module lock while it lives, and its last Release
// runs FinalRelease, unlocks the module and deletes it.
//
// Owning thread only, like T.

#include <utility>

#include "platform/com/ComModule.h"
#include "platform/com/ContainedObject.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/NewObject.h"
#include "tessary/Unknown.h"

namespace tessary::platform {

template <class T>
class AggregatedObject final : public IUnknown {
 public:
  template <class... Args>
  explicit AggregatedObject(IUnknown* outer, Args&&... args)
      : contained_(outer, std::forward<Args>(args)...) {
    ComModule::Instance().Lock();
  }

  ~AggregatedObject() {
    refCount_ = kDestroyingCount;
    contained_.FinalRelease();
    ComModule::Instance().Unlock();
  }

  // A new part of `outer`, handed out as its inner unknown. The outer object
  // may only ask for IUnknown (CLASS_E_NOAGGREGATION otherwise), since any
  // other interface would be counted on an outer object still being made.
  template <class... Args>
  static HRESULT CreateInterface(IUnknown* outer, REFIID iid, void** object, Args&&... args) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer == nullptr) return E_INVALIDARG;
    if (iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return NewObject<AggregatedObject>(
        [&] { return new AggregatedObject(outer, std::forward<Args>(args)...); },
        [&](AggregatedObject* created) { return created->QueryInterface(iid, object); });
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object != nullptr && iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return FindInterface(&contained_, T::InterfaceMap(), iid, object);
  }
  ULONG AddRef() override { return ++refCount_; }
  ULONG Release() override {
    ULONG count = --refCount_;
    if (count == 0) delete this;
    return count;
  }

  T& Contained() { return contained_; }

  // Creation only: FinalConstruct of the contained object, with a reference
  // on this inner unknown held meanwhile.
  HRESULT RunFinalConstruct() {
    ++refCount_;
    HRESULT result = contained_.FinalConstruct();
    --refCount_;
    return result;
  }

 private:
  static constexpr ULONG kDestroyingCount = 1u << 30;

  // Owning thread only.
  ULONG refCount_ = 0;
  ContainedObject<T> contained_;
};

}  // namespace tessary::platform
