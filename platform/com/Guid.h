#pragma once

// The text forms of globally unique ids and their hash, for the kernel's own
// use; the ids themselves are in the public tessary/Guid.h. Any thread.

#include <cstddef>
#include <functional>

#include "tessary/Guid.h"

// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal) and
// a NUL into `text`. Answers the characters written including the NUL (39),
// or 0, writing nothing, when `capacity` is smaller than that.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);

// Read the braced form (either case of hexadecimal). Malformed or null text
// sets the id to GUID_NULL and fails: CO_E_CLASSSTRING for a class id,
// E_INVALIDARG for an interface id. A null out pointer gives E_INVALIDARG.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

template <>
struct std::hash<GUID> {
  size_t operator()(const GUID& guid) const noexcept;
};
