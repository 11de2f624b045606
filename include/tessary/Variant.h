#pragma once

// VARIANT: a tagged value of the kernel's COM surface, with the kinds the
// kernel passes. A VARIANT owns its BSTR and holds a reference on its
// IUnknown; VariantClear gives both up. Any thread may call these; a VARIANT
// itself belongs to whoever holds it. These come from libtessary.so, as the
// BSTR functions do.

#include "tessary/Bstr.h"
#include "tessary/Export.h"
#include "tessary/WinTypes.h"

struct IUnknown;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    SHORT iVal;
    CHAR cVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
  };
};

// Makes `variant` VT_EMPTY without looking at what it held.
TESSARY_API void VariantInit(VARIANT* variant);
// Frees the BSTR or releases the IUnknown, then VT_EMPTY. E_INVALIDARG for a
// null pointer; DISP_E_BADVARTYPE, leaving the value, for a kind not listed
// above.
TESSARY_API HRESULT VariantClear(VARIANT* variant);
// Clears `destination`, then copies `source` into it: a new BSTR of the same
// bytes, another reference on the IUnknown. Copying a variant onto itself
// changes nothing. E_INVALIDARG for a null pointer, DISP_E_BADVARTYPE for a
// source kind not listed above, E_OUTOFMEMORY when the BSTR cannot be copied
// (the destination is then VT_EMPTY).
TESSARY_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
