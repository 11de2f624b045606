#pragma once

// The value rules the info settings share: a getter's out pointer must be
// there, and a BSTR getter's must hold no string yet; a text copy that
// cannot be made is E_OUTOFMEMORY. Any thread (the objects have no thread
// affinity beyond the COM rules).

#include <string>

#include "platform/com/Bstr.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

// A new BSTR copy of `value` into `*out`.
HRESULT CopyTextOut(const std::u16string& value, BSTR* out);
// A plain value into `*out`.
template <class T>
HRESULT CopyValueOut(const T& value, T* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = value;
  return S_OK;
}
// A plain value a setter was given.
template <class T>
HRESULT StoreValue(T value, T& field) {
  field = value;
  return S_OK;
}
// A text a setter was given; null is refused.
inline HRESULT StoreText(const WCHAR* value, std::u16string& field) {
  if (value == nullptr) return E_INVALIDARG;
  field = value;
  return S_OK;
}
// The same where null stores the empty text.
inline HRESULT StoreTextOrEmpty(const WCHAR* value, std::u16string& field) {
  field = value != nullptr ? value : u"";
  return S_OK;
}

}  // namespace QzTessary
