#pragma once

// Owns one BSTR and frees it. Copies allocate a new BSTR of the same bytes;
// a null BSTR stays null. Compares as text, a null text equal to an empty
// one. One holder is used by one thread at a time.

#include <string>
#include <string_view>

#include "platform/com/Bstr.h"

namespace tessary::platform {

class BstrHolder {
 public:
  BstrHolder() = default;
  // A copy of the NUL-terminated `text` (null stays null).
  explicit BstrHolder(const OLECHAR* text);
  // A copy of `text`, embedded NULs kept.
  explicit BstrHolder(std::u16string_view text);
  BstrHolder(const BstrHolder& other);
  BstrHolder(BstrHolder&& other) noexcept;
  BstrHolder& operator=(const BstrHolder& other);
  BstrHolder& operator=(BstrHolder&& other) noexcept;
  ~BstrHolder();

  BSTR Get() const { return bstr_; }
  bool IsNull() const { return bstr_ == nullptr; }
  UINT Length() const { return SysStringLen(bstr_); }
  std::u16string_view View() const { return BstrView(bstr_); }
  std::u16string ToU16String() const { return std::u16string(View()); }

  // Takes ownership of `bstr`, freeing the one held before.
  void Attach(BSTR bstr);
  // Gives up ownership; the caller frees the result.
  BSTR Detach();
  // A new BSTR of the same bytes for an out parameter; the caller frees it.
  BSTR Copy() const;
  // Frees the held BSTR.
  void Reset();
  // For a BSTR out parameter; the holder must be empty.
  BSTR* Out();

  friend bool operator==(const BstrHolder& left, const BstrHolder& right) {
    return left.View() == right.View();
  }

 private:
  BSTR bstr_ = nullptr;
};

}  // namespace tessary::platform
