#pragma once
// IStringSetter: the one-method COM interface through which another
// component hands a narrow string back to the kernel. CStringSetter writes
// what it is given into a string its creator owns.
//
// Threads: the creator's thread; the callee must have balanced its references
// when the call that received the setter returns.

#include <string>

#include "foundation/util/UnknownSingleThread.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IStringSetter = tessary::platform::MakeGuid("{83A323B1-3B99-496F-91BE-5786FC213443}");

struct IStringSetter : IUnknown {
  // Assigns `length` characters of `text` (no terminating NUL needed,
  // embedded NULs kept); 0 empties the string.
  virtual HRESULT SetString(LONG length, const char* text) = 0;

 protected:
  ~IStringSetter() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IStringSetter>) { return IID_IStringSetter; }

namespace QzGlobal {

class CStringSetter final : public IStringSetter, public CUnknownSingleThread {
 public:
  explicit CStringSetter(std::string* target) : CUnknownSingleThread("CStringSetter"), target_(target) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }
  HRESULT SetString(LONG length, const char* text) override;

 private:
  std::string* target_;  // owned by the creator
};

}  // namespace QzGlobal
