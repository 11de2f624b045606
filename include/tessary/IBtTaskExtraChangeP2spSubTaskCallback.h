#pragma once

// Hears the end of IBtTaskExtra::ChangeP2spSubTaskAsync. Threads: owning
// thread only.

#include "tessary/Unknown.h"

struct IBtTaskExtra;

inline constexpr IID IID_IBtTaskExtraChangeP2spSubTaskCallback =
    tessary::platform::MakeGuid("{3F0B6F52-8E0B-4C61-9D7B-2B7C5E4A9D13}");

// ChangeP2spSubTaskAsync's answer: the engine's result.
struct IBtTaskExtraChangeP2spSubTaskCallback : IUnknown {
  virtual HRESULT Complete(IBtTaskExtra* extra, HRESULT result, ULONG cookie) = 0;

 protected:
  ~IBtTaskExtraChangeP2spSubTaskCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskExtraChangeP2spSubTaskCallback>) {
  return IID_IBtTaskExtraChangeP2spSubTaskCallback;
}
