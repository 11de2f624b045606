#pragma once

// How the task types' objects hand a text to a BSTR out parameter: the
// pointer must be given and point to no string yet, so that nothing the
// caller holds is overwritten and lost. Owning thread of the object.

#include <string_view>

#include "platform/com/BstrHolder.h"

namespace QzTessary {

inline bool IsEmptyOut(const BSTR* out) { return out != nullptr && *out == nullptr; }

// A copy of `value` (a null value stays null); E_INVALIDARG for a null or
// filled out pointer, E_OUTOFMEMORY when the copy cannot be made.
inline HRESULT CopyToOut(const tessary::platform::BstrHolder& value, BSTR* out) {
  if (!IsEmptyOut(out)) return E_INVALIDARG;
  if (value.IsNull()) return S_OK;
  *out = value.Copy();
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// A new BSTR of `text`, embedded NULs kept.
inline HRESULT TextToOut(std::u16string_view text, BSTR* out) {
  if (!IsEmptyOut(out)) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace QzTessary
