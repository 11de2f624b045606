/*
 * Holds the parts of a URL in a COM object and converts between that object and the fixed-size
 * UrlInfoRecord. CreateFromRecord goes from record to object and clamps stored lengths, while
 * FillUrlInfoRecord goes back through the IUrlInfo getters and refuses a text that does not fit.
 * FromRecord and ToRecord do the work for one text field in either direction. Both rely on the
 * stored length and not on a terminator.
 */
#include "taskmgr/info/CUrlInfoSetting.h"

#include <algorithm>
#include <cstring>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "taskmgr/info/InfoSettingValues.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// The clamp keeps the read inside the array: a stored length of 300 for a 256-character field
// yields 256 characters. Zeros within the length are kept as part of the text.
template <size_t Capacity>
std::u16string FromRecord(const char16_t (&field)[Capacity], uint32_t length) {
  return std::u16string(field, std::min<size_t>(length, Capacity));
}

// Copies one text into its record field, the rest zeroed.
template <size_t Capacity>
HRESULT ToRecord(HRESULT (IUrlInfo::*get)(BSTR*), IUrlInfo* info, char16_t (&field)[Capacity], uint32_t& length,
                 HRESULT tooLong) {
  tessary::platform::BstrHolder text;
  BSTR raw = nullptr;
  (info->*get)(&raw);
  text.Attach(raw);
  const std::u16string_view view = text.View();
  // Checked before anything is written, so a text that is too long leaves its field and length as
  // they were. A text of exactly Capacity characters passes.
  if (view.size() > Capacity) return tooLong;
  // Clearing the whole field first keeps the tail of a longer earlier text from remaining behind a
  // shorter new one.
  std::fill(std::begin(field), std::end(field), u'\0');
  std::copy(view.begin(), view.end(), field);
  length = static_cast<uint32_t>(view.size());
  return S_OK;
}

}  // namespace

// Both ids are served by the one IUrlInfoSetting base, so readers and writers work on the same
// object.
std::span<const tessary::platform::InterfaceEntry> CUrlInfoSetting::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CUrlInfoSetting, IUrlInfoSetting>(IID_IUrlInfo),
      tessary::platform::InterfaceEntryFor<CUrlInfoSetting, IUrlInfoSetting>(),
  };
  return kMap;
}

HRESULT CUrlInfoSetting::CreateInstance(IUrlInfoSetting** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  tessary::platform::ComPtr<tessary::platform::ComObject<CUrlInfoSetting>> made;
  if (FAILED(tessary::platform::ComObject<CUrlInfoSetting>::Create(made))) return E_OUTOFMEMORY;
  *out = made.Detach();
  return S_OK;
}

HRESULT CUrlInfoSetting::CreateFromRecord(const tessary::UrlInfoRecord* record, IUrlInfoSetting** out) {
  // Unlike CreateInstance, this refuses an out pointer that is not null, so the caller must clear
  // it before the call. The refusal keeps a reference held there from being overwritten.
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  tessary::platform::ComPtr<tessary::platform::ComObject<CUrlInfoSetting>> made;
  if (FAILED(tessary::platform::ComObject<CUrlInfoSetting>::Create(made))) return E_FAIL;
  // Without a record the members keep their initial values: empty texts, port 0 and a code page of
  // all ones.
  if (record != nullptr) {
    made->path_ = FromRecord(record->path, record->pathLength);
    made->host_ = FromRecord(record->host, record->hostLength);
    made->password_ = FromRecord(record->password, record->passwordLength);
    made->scheme_ = FromRecord(record->scheme, record->schemeLength);
    made->user_ = FromRecord(record->user, record->userLength);
    // The cast keeps only the low 16 bits of the record's port.
    made->port_ = static_cast<USHORT>(record->port);
    made->codePage_ = record->codePage;
  }
  *out = made.Detach();
  return S_OK;
}

HRESULT CUrlInfoSetting::GetSchema(BSTR* value) { return CopyTextOut(scheme_, value); }
HRESULT CUrlInfoSetting::GetUser(BSTR* value) { return CopyTextOut(user_, value); }
HRESULT CUrlInfoSetting::GetPassword(BSTR* value) { return CopyTextOut(password_, value); }
HRESULT CUrlInfoSetting::GetHostName(BSTR* value) { return CopyTextOut(host_, value); }
HRESULT CUrlInfoSetting::GetPort(USHORT* value) { return CopyValueOut(port_, value); }
HRESULT CUrlInfoSetting::GetPath(BSTR* value) { return CopyTextOut(path_, value); }
HRESULT CUrlInfoSetting::GetCodePage(ULONG* value) { return CopyValueOut(codePage_, value); }
HRESULT CUrlInfoSetting::SetSchema(const WCHAR* value) { return StoreText(value, scheme_); }
HRESULT CUrlInfoSetting::SetUser(const WCHAR* value) { return StoreText(value, user_); }
HRESULT CUrlInfoSetting::SetPassword(const WCHAR* value) { return StoreText(value, password_); }
HRESULT CUrlInfoSetting::SetHostName(const WCHAR* value) { return StoreText(value, host_); }
HRESULT CUrlInfoSetting::SetPath(const WCHAR* value) { return StoreText(value, path_); }

// The value is stored as given, with 0 accepted like any other port.
HRESULT CUrlInfoSetting::SetPort(USHORT value) {
  port_ = value;
  return S_OK;
}

HRESULT CUrlInfoSetting::SetCodePage(ULONG value) {
  codePage_ = value;
  return S_OK;
}

// Works through the interface alone, so `info` may be any implementation of IUrlInfo. After a
// failure the record can be partly new: if the host is too long, the path has already been
// replaced while the host and what follows are unchanged.
HRESULT FillUrlInfoRecord(IUrlInfo* info, tessary::UrlInfoRecord* record) {
  if (info == nullptr || record == nullptr) return E_INVALIDARG;
  // From here on hr carries the first error forward, and each later text is fetched only while it
  // is still a success.
  HRESULT hr = ToRecord(&IUrlInfo::GetPath, info, record->path, record->pathLength, KRN_E_URL_PATH_TOO_LONG);
  if (SUCCEEDED(hr)) hr = ToRecord(&IUrlInfo::GetHostName, info, record->host, record->hostLength, KRN_E_URL_HOST_TOO_LONG);
  if (SUCCEEDED(hr)) {
    hr = ToRecord(&IUrlInfo::GetPassword, info, record->password, record->passwordLength, KRN_E_URL_PASSWORD_TOO_LONG);
  }
  if (SUCCEEDED(hr)) {
    hr = ToRecord(&IUrlInfo::GetSchema, info, record->scheme, record->schemeLength, KRN_E_URL_SCHEMA_TOO_LONG);
  }
  if (SUCCEEDED(hr)) hr = ToRecord(&IUrlInfo::GetUser, info, record->user, record->userLength, KRN_E_URL_USER_TOO_LONG);
  if (FAILED(hr)) return hr;
  // The port is read into a USHORT because the getter writes that type; the assignment then
  // converts it to the record's type. The code page is written straight into the record.
  USHORT port = 0;
  info->GetPort(&port);
  record->port = port;
  info->GetCodePage(&record->codePage);
  return S_OK;
}

}  // namespace QzTessary
