#pragma once
// The callback layer of a command that reports back: the completion
// callback (ICallback), the source object (ISource) and the cookie, kept as
// counted references. The concrete command calls its callback's completion
// method with (source, result, cookie), typically from OnResult:
//   if (ICallback* callback = GetCallbackInterface()) callback->OnDone(GetSource(), hr, GetCookie());
// Owning thread only.

#include "foundation/command/Command.h"
#include "platform/com/ComPtr.h"

namespace QzGlobal {

template <class Base, class ICallback, class ISource = IUnknown>
class CCommandCallbackT : public Base {
 public:
  using Base::Base;

  BOOL SetCallback(IUnknown* callback, IUnknown* source, DWORD cookie) override {
    if (callback == nullptr) {
      callback_.Reset();
      source_.Reset();
      cookie_ = 0;
      return TRUE;
    }
    tessary::platform::ComPtr<ICallback> typed;
    if (FAILED(callback->QueryInterface(tessary::platform::IidOf<ICallback>(), typed.OutVoid()))) {
      callback_.Reset();
      return FALSE;
    }
    callback_ = std::move(typed);
    source_.Reset();
    if (source != nullptr) source->QueryInterface(tessary::platform::IidOf<ISource>(), source_.OutVoid());
    cookie_ = cookie;
    return TRUE;
  }

  BOOL GetCallback(IUnknown** callback, IUnknown** source, DWORD* cookie) override {
    if (callback != nullptr) *callback = AsUnknown(callback_.Get());
    if (source != nullptr) *source = AsUnknown(source_.Get());
    if (cookie != nullptr) *cookie = cookie_;
    return TRUE;
  }

 protected:
  ICallback* GetCallbackInterface() const { return callback_.Get(); }
  ISource* GetSource() const { return source_.Get(); }
  DWORD GetCookie() const { return cookie_; }

 private:
  template <class I>
  static IUnknown* AsUnknown(I* object) {
    IUnknown* unknown = nullptr;
    if (object != nullptr) object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    return unknown;
  }

  tessary::platform::ComPtr<ICallback> callback_;
  tessary::platform::ComPtr<ISource> source_;
  DWORD cookie_ = 0;
};

}  // namespace QzGlobal
