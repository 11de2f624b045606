#pragma once

// A counted pointer to a COM interface (or to any object with AddRef and
// Release): holding it holds one reference. Used on the thread that may use
// the object it points to.

#include <cassert>
#include <cstddef>
#include <utility>

#include "tessary/Unknown.h"

namespace tessary::platform {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on `pointer`.
  ComPtr(T* pointer) : pointer_(pointer) { AddRefHeld(); }
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) { AddRefHeld(); }
  ComPtr(ComPtr&& other) noexcept : pointer_(other.Detach()) {}
  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // Takes over the reference the caller held on `pointer`, releasing the
  // one held before.
  void Attach(T* pointer) {
    T* old = std::exchange(pointer_, pointer);
    if (old != nullptr) old->Release();
  }
  // Gives the held reference to the caller.
  T* Detach() { return std::exchange(pointer_, nullptr); }
  void Reset() { Attach(nullptr); }

  // For an out parameter that receives a new reference; must be empty, so
  // that no reference is overwritten and lost.
  T** Out() {
    assert(pointer_ == nullptr && "the out parameter would leak the held reference");
    return &pointer_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  // A new reference for a caller's out parameter.
  HRESULT CopyTo(T** out) const {
    if (out == nullptr) return E_POINTER;
    *out = pointer_;
    AddRefHeld();
    return S_OK;
  }

  // Asks the object for interface U; `target` must be empty.
  template <class U>
  HRESULT QueryInterface(ComPtr<U>& target) const {
    if (pointer_ == nullptr) return E_POINTER;
    return pointer_->QueryInterface(IidOf<U>(), target.OutVoid());
  }

  void Swap(ComPtr& other) noexcept { std::swap(pointer_, other.pointer_); }

 private:
  void AddRefHeld() const {
    if (pointer_ != nullptr) pointer_->AddRef();
  }

  T* pointer_ = nullptr;
};

}  // namespace tessary::platform
