/*
 * Allocates by explicit length, so embedded 0 characters survive and an empty text gives an
 * allocated empty BSTR, not null.
 */
#include "taskmgr/info/InfoSettingValues.h"

#include "tessary/Bstr.h"

namespace QzTessary {

HRESULT CopyTextOut(const std::u16string& value, BSTR* out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace QzTessary
