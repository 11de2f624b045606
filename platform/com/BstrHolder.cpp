/*
 * Manages the lifetime of one BSTR by passing every replacement through Attach, which frees the
 * old string before it stores the new one. Copying allocates, and a failed allocation leaves the
 * holder null; moving only transfers the pointer.
 */
#include "platform/com/BstrHolder.h"

#include <cassert>
#include <utility>

namespace tessary::platform {

BstrHolder::BstrHolder(const OLECHAR* text) : bstr_(SysAllocString(text)) {}

BstrHolder::BstrHolder(std::u16string_view text)
    : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

BstrHolder::BstrHolder(const BstrHolder& other) : bstr_(other.Copy()) {}

BstrHolder::BstrHolder(BstrHolder&& other) noexcept : bstr_(other.Detach()) {}

BstrHolder& BstrHolder::operator=(const BstrHolder& other) {
  if (this != &other) Attach(other.Copy());
  return *this;
}

BstrHolder& BstrHolder::operator=(BstrHolder&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}

BstrHolder::~BstrHolder() { SysFreeString(bstr_); }

void BstrHolder::Attach(BSTR bstr) {
  // Attaching the string already held must do nothing, or it would be freed and then kept as a
  // dangling pointer.
  if (bstr == bstr_) return;
  SysFreeString(bstr_);
  bstr_ = bstr;
}

BSTR BstrHolder::Detach() { return std::exchange(bstr_, nullptr); }

BSTR BstrHolder::Copy() const { return CopyBstr(bstr_); }

void BstrHolder::Reset() { Attach(nullptr); }

BSTR* BstrHolder::Out() {
  assert(bstr_ == nullptr && "the out parameter would leak the held BSTR");
  return &bstr_;
}

}  // namespace tessary::platform
