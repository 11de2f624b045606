#pragma once

// A counted object that stands for a source or a task where the code under
// test only keeps and counts it: it answers no interface, and is cast to the
// interface the code expects (IUnknown comes first in every vtable). A heap
// one made with Make deletes itself at its last Release and says so.

#include <cstdint>

#include "tessary/Unknown.h"

namespace tessary::test {

class CountedStandIn final : public IUnknown {
 public:
  // A static stand-in: its own reference is never given back.
  CountedStandIn() = default;
  // A heap stand-in with one reference for the caller; *destroyed turns true
  // when the last goes.
  static CountedStandIn* Make(bool* destroyed) {
    auto* made = new CountedStandIn;
    made->destroyed_ = destroyed;
    return made;
  }

  template <class Interface>
  Interface* As() {
    return reinterpret_cast<Interface*>(static_cast<IUnknown*>(this));
  }

  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG count = --refs_;
    if (count == 0) {
      if (destroyed_ != nullptr) *destroyed_ = true;
      delete this;
    }
    return count;
  }
  ULONG References() const { return refs_; }

 private:
  ULONG refs_ = 1;
  bool* destroyed_ = nullptr;
};

}  // namespace tessary::test
