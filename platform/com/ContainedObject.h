#pragma once

// The object of class T inside an AggregatedObject: its IUnknown methods go
// to the outer object, so that every interface it hands out is counted on,
// and answers for, the whole. Owning thread only.

#include <utility>

#include "tessary/Unknown.h"

namespace tessary::platform {

template <class T>
class ContainedObject final : public T {
 public:
  template <class... Args>
  explicit ContainedObject(IUnknown* outer, Args&&... args)
      : T(std::forward<Args>(args)...), outer_(outer) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return outer_->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

 private:
  // Immutable after construction; not counted (the outer object owns us).
  IUnknown* const outer_;
};

}  // namespace tessary::platform
