/*
 * Converts GUIDs to and from their braced text and hashes them. Both parsing functions share
 * ReadId and differ only in the error for malformed text.
 */
#include "platform/com/Guid.h"

#include <cstring>
#include <string_view>

namespace {

// 32 hexadecimal digits, 4 hyphens and 2 braces; the NUL is extra.
constexpr int kBracedLength = 38;

// Fills the field from its last digit backwards, so short values get leading zeros: 0x1A in 4
// digits gives "001A". Returns the position after the field.
WCHAR* WriteHex(WCHAR* out, uint32_t value, int digits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<WCHAR>(kDigits[value & 0xF]);
    value >>= 4;
  }
  return out + digits;
}

HRESULT ReadId(LPCOLESTR text, GUID* guid, HRESULT malformed) {
  if (guid == nullptr) return E_INVALIDARG;
  *guid = GUID_NULL;
  if (text == nullptr) return malformed;
  std::optional<GUID> parsed = tessary::platform::guid_detail::ParseBraced(std::u16string_view(text));
  if (!parsed) return malformed;
  *guid = *parsed;
  return S_OK;
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
  if (text == nullptr || capacity < kBracedLength + 1) return 0;
  WCHAR* out = text;
  *out++ = u'{';
  out = WriteHex(out, guid.Data1, 8);
  *out++ = u'-';
  out = WriteHex(out, guid.Data2, 4);
  *out++ = u'-';
  out = WriteHex(out, guid.Data3, 4);
  *out++ = u'-';
  // The first two bytes of Data4 form the fourth group, the other six the last.
  out = WriteHex(out, guid.Data4[0], 2);
  out = WriteHex(out, guid.Data4[1], 2);
  *out++ = u'-';
  for (int i = 2; i < 8; ++i) out = WriteHex(out, guid.Data4[i], 2);
  *out++ = u'}';
  *out = u'\0';
  return kBracedLength + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) { return ReadId(text, clsid, CO_E_CLASSSTRING); }

HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return ReadId(text, iid, E_INVALIDARG); }

size_t std::hash<GUID>::operator()(const GUID& guid) const noexcept {
  // The fields fill all 16 bytes without padding, so equal ids give equal bytes and equal hashes.
  char bytes[sizeof(GUID)];
  std::memcpy(bytes, &guid, sizeof bytes);
  return std::hash<std::string_view>{}(std::string_view(bytes, sizeof bytes));
}
