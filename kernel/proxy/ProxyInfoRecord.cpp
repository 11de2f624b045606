/*
 * Copies a client's proxy object, getter by getter, into the kernel's record. ReadProxyInfoRecord
 * refuses an unknown type and then leaves the copying to ReadProxyInfoFields, which asks for the
 * type again and accepts any value.
 */
#include "kernel/proxy/ProxyInfoRecord.h"

#include "tessary/ResultCodes.h"
#include "kernel/proxy/IProxyInfo.h"
#include "platform/com/BstrHolder.h"

namespace {

using tessary::platform::BstrHolder;

HRESULT ReadText(IProxyInfo* proxy, HRESULT (IProxyInfo::*getter)(BSTR*), std::u16string& out) {
  BstrHolder text;
  HRESULT result = (proxy->*getter)(text.Out());
  if (FAILED(result)) return result;
  out = text.ToU16String();
  return S_OK;
}

}  // namespace

HRESULT ReadProxyInfoRecord(IProxyInfo* proxy, ie_proxy_info* record) {
  if (proxy == nullptr || record == nullptr) return E_INVALIDARG;
  ULONG type = 0;
  HRESULT result = proxy->GetProxyType(&type);
  if (FAILED(result)) return result;
  if (!IsValidProxyType(type)) return KRN_E_INVALID_PROXY_TYPE;
  return ReadProxyInfoFields(proxy, record);
}

HRESULT ReadProxyInfoFields(IProxyInfo* proxy, ie_proxy_info* record) {
  if (proxy == nullptr || record == nullptr) return E_INVALIDARG;
  ULONG type = 0;
  HRESULT result = proxy->GetProxyType(&type);
  if (FAILED(result)) return result;
  // Fields gather in a local record, so a getter that fails halfway leaves the caller's record as
  // it was.
  ie_proxy_info read;
  // A type above INT32_MAX turns negative here; CProxyInfoSetting::Type casts it back to the same
  // ULONG.
  read.type = static_cast<int32_t>(type);
  result = proxy->GetPort(&read.port);
  // After the first failure the remaining getters are not called.
  if (SUCCEEDED(result)) result = ReadText(proxy, &IProxyInfo::GetServer, read.server);
  if (SUCCEEDED(result)) result = ReadText(proxy, &IProxyInfo::GetUser, read.user);
  if (SUCCEEDED(result)) result = ReadText(proxy, &IProxyInfo::GetPassword, read.password);
  if (FAILED(result)) return result;
  *record = std::move(read);
  return S_OK;
}
