#pragma once

// BSTR: the string of the kernel's COM surface. A BSTR points at UTF-16 code
// units that follow a 32-bit byte length and are followed by a NUL; embedded
// NULs belong to the text. A null BSTR is a valid, empty text, distinct from
// an allocated empty one only in identity. Any thread may call these; a BSTR
// itself belongs to whoever holds it.
//
// These come from libtessary.so, so a host and the kernel allocate and free
// every BSTR they pass each other with one allocator.

#include "tessary/Export.h"
#include "tessary/WinTypes.h"

using BSTR = OLECHAR*;

// A copy of the NUL-terminated `text`; null for a null `text` or no memory.
TESSARY_API BSTR SysAllocString(const OLECHAR* text);
// `length` code units copied from `text` (zeros when `text` is null); null
// when there is no memory or the size cannot be represented.
TESSARY_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
TESSARY_API void SysFreeString(BSTR bstr);
// Code units (0 for null).
TESSARY_API UINT SysStringLen(BSTR bstr);
// Bytes (0 for null).
TESSARY_API UINT SysStringByteLen(BSTR bstr);
