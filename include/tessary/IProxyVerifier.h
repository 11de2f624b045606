#pragma once

// Checks whether one proxy works; the answer comes to the caller's callback
// on the kernel's thread. Owning thread only.

#include "tessary/Unknown.h"

struct IProxyVerifier;

inline constexpr IID IID_IProxyVerifierVerifyCallback =
    tessary::platform::MakeGuid("{BB5C71DE-B778-4ED5-BE18-6C2D890AA350}");
inline constexpr IID IID_IProxyVerifier =
    tessary::platform::MakeGuid("{C48726F5-E562-4FB6-83C6-A4D2E62A53FE}");

struct IProxyVerifierVerifyCallback : IUnknown {
  // Once per check, unless the verifier was cancelled before the answer came.
  virtual HRESULT Complete(IProxyVerifier* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IProxyVerifierVerifyCallback() = default;
};

struct IProxyVerifier : IUnknown {
  // Starts one check; the callback may be null.
  virtual HRESULT VerifyAsync(IProxyVerifierVerifyCallback* callback, ULONG cookie) = 0;
  // No callback is called from now on, for running checks and later ones.
  virtual HRESULT Cancel() = 0;

 protected:
  ~IProxyVerifier() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IProxyVerifierVerifyCallback>) {
  return IID_IProxyVerifierVerifyCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<IProxyVerifier>) { return IID_IProxyVerifier; }
