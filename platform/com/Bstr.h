#pragma once

// BSTR: the string of the kernel's COM surface. A BSTR points at UTF-16 code
// units that follow a 32-bit byte length and are followed by a NUL; embedded
// NULs belong to the text. A null BSTR is a valid, empty text, distinct from
// an allocated empty one only in identity. Any thread may call these; a BSTR
// itself belongs to whoever holds it.

#include <string_view>

#include "platform/com/WinTypes.h"

using BSTR = OLECHAR*;

// A copy of the NUL-terminated `text`; null for a null `text` or no memory.
BSTR SysAllocString(const OLECHAR* text);
// `length` code units copied from `text` (zeros when `text` is null); null
// when there is no memory or the size cannot be represented.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` bytes copied from `text` (zeros when null), an odd count allowed.
BSTR SysAllocStringByteLen(LPCSTR text, UINT bytes);
// Replace *bstr by a new copy of `text` (which may point into *bstr). TRUE on
// success; FALSE, with *bstr untouched, when `bstr` is null or there is no
// memory. A null `text` leaves *bstr null.
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
// The same with `length` code units; a null `text` keeps the leading code
// units of the old text and zero-fills the rest.
INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
void SysFreeString(BSTR bstr);
// Code units (0 for null).
UINT SysStringLen(BSTR bstr);
// Bytes (0 for null).
UINT SysStringByteLen(BSTR bstr);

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
