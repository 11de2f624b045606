#pragma once

// The kernel's own BSTR functions beside the exported ones of the public
// tessary/Bstr.h. Any thread may call these; a BSTR belongs to whoever holds it.

#include <string_view>

#include "tessary/Bstr.h"

// `bytes` bytes copied from `text` (zeros when null), an odd count allowed.
BSTR SysAllocStringByteLen(LPCSTR text, UINT bytes);
// Replace *bstr by a new copy of `text` (which may point into *bstr). TRUE on
// success; FALSE, with *bstr untouched, when `bstr` is null or there is no
// memory. A null `text` leaves *bstr null.
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
// The same with `length` code units; a null `text` keeps the leading code
// units of the old text and zero-fills the rest.
INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;

// Orders two texts by UTF-16 code unit over their whole length (embedded NULs
// included); a null text equals an empty one. The locale and flags are
// accepted for the callers' sake and do not change the order: comparisons are
// ordinal, so case counts.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID locale, ULONG flags);

namespace tessary::platform {

// The text of `bstr` over its whole length; empty for null.
std::u16string_view BstrView(BSTR bstr);

// A new BSTR of the same bytes (an odd byte length kept); null for null or
// when there is no memory.
BSTR CopyBstr(BSTR bstr);

}  // namespace tessary::platform
