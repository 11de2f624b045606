/*
 * Sets up, clears and copies VARIANT values, with the type tag deciding who owns what. A BSTR is
 * freed on clear and duplicated on copy, an interface pointer is released or gains a reference,
 * and other kinds are plain bits. VariantClear reads the tag, so a variant must be initialised
 * before it is cleared or copied into.
 */
#include "tessary/Variant.h"

#include "platform/com/Bstr.h"
#include "tessary/Unknown.h"

namespace {

// Matches the whole tag, so a combination such as VT_ARRAY | VT_I4 is refused.
bool IsKnownKind(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI4:
    case VT_UI8:
    case VT_R8:
    case VT_BOOL:
    case VT_BSTR:
    case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void VariantInit(VARIANT* variant) {
  variant->vt = VT_EMPTY;
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
  variant->ullVal = 0;
}

HRESULT VariantClear(VARIANT* variant) {
  if (variant == nullptr) return E_INVALIDARG;
  if (!IsKnownKind(variant->vt)) return DISP_E_BADVARTYPE;
  if (variant->vt == VT_BSTR) {
    SysFreeString(variant->bstrVal);
  } else if (variant->vt == VT_UNKNOWN && variant->punkVal != nullptr) {
    variant->punkVal->Release();
  }
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  // Without this, the clear below would free the value about to be copied.
  if (destination == source) return S_OK;
  if (!IsKnownKind(source->vt)) return DISP_E_BADVARTYPE;
  HRESULT cleared = VariantClear(destination);
  if (FAILED(cleared)) return cleared;
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    copy.bstrVal = tessary::platform::CopyBstr(source->bstrVal);
    // The destination was already cleared, so it stays VT_EMPTY here.
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (source->vt == VT_UNKNOWN && source->punkVal != nullptr) {
    source->punkVal->AddRef();
  }
  *destination = copy;
  return S_OK;
}
