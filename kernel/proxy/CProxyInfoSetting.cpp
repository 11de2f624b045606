/*
 * Implements the proxy settings object around one record, which its getters, setters and byte form
 * all work on. CopyFrom and Deserialize read everything into locals first, so a failed read leaves
 * the old settings in place. Serialize and Deserialize share one field order and have to change
 * together. The free functions create such an object and compare it with another one.
 */
#include "kernel/proxy/CProxyInfoSetting.h"

#include <string>

#include "tessary/ResultCodes.h"
#include "foundation/util/TextConversion.h"
#include "kernel/proxy/ProxyPasswordProtection.h"
#include "kernel/proxy/ProxyRecordBytes.h"

using tessary::platform::ComPtr;
using tessary::platform::InterfaceEntry;

namespace {

// The target must already hold null: a BSTR left in it would be overwritten and leak, so it is
// refused.
HRESULT CopyText(const std::u16string& text, BSTR* out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

std::u16string Utf8Text(std::span<const uint8_t> bytes) {
  return tessary::Utf8ToWideString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Null is refused, although COM code often uses it for an empty string, and the field then keeps
// its old text.
HRESULT StoreText(BSTR text, std::u16string& field) {
  if (text == nullptr) return E_INVALIDARG;
  field = tessary::platform::BstrView(text);
  return S_OK;
}

}  // namespace

std::span<const InterfaceEntry> CProxyInfoSetting::InterfaceMap() {
  // Static, because the returned span only points at the table.
  static constexpr InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CProxyInfoSetting, IProxyInfoSetting>(),
      tessary::platform::InterfaceEntryFor<CProxyInfoSetting, IProxyInfo>(),
  };
  return kMap;
}

HRESULT CProxyInfoSetting::Create(ComPtr<Object>& out) { return Object::Create(out); }

HRESULT CProxyInfoSetting::GetProxyType(ULONG* type) {
  owner_.DCheckCalledOnOwningThread();
  if (type == nullptr) return E_INVALIDARG;
  *type = Type();
  return S_OK;
}

HRESULT CProxyInfoSetting::GetServer(BSTR* server) {
  owner_.DCheckCalledOnOwningThread();
  return CopyText(record_.server, server);
}

HRESULT CProxyInfoSetting::GetPort(USHORT* port) {
  owner_.DCheckCalledOnOwningThread();
  if (port == nullptr) return E_INVALIDARG;
  *port = record_.port;
  return S_OK;
}

HRESULT CProxyInfoSetting::GetUser(BSTR* user) {
  owner_.DCheckCalledOnOwningThread();
  return CopyText(record_.user, user);
}

HRESULT CProxyInfoSetting::GetPassword(BSTR* password) {
  owner_.DCheckCalledOnOwningThread();
  return CopyText(record_.password, password);
}

HRESULT CProxyInfoSetting::SetProxyType(ULONG type) {
  owner_.DCheckCalledOnOwningThread();
  record_.type = static_cast<int32_t>(type);
  return S_OK;
}

HRESULT CProxyInfoSetting::SetServer(BSTR server) {
  owner_.DCheckCalledOnOwningThread();
  return StoreText(server, record_.server);
}

HRESULT CProxyInfoSetting::SetPort(USHORT port) {
  owner_.DCheckCalledOnOwningThread();
  record_.port = port;
  return S_OK;
}

HRESULT CProxyInfoSetting::SetUser(BSTR user) {
  owner_.DCheckCalledOnOwningThread();
  return StoreText(user, record_.user);
}

HRESULT CProxyInfoSetting::SetPassword(BSTR password) {
  owner_.DCheckCalledOnOwningThread();
  return StoreText(password, record_.password);
}

HRESULT CProxyInfoSetting::CopyFrom(IProxyInfo* other) {
  owner_.DCheckCalledOnOwningThread();
  ie_proxy_info copy;
  HRESULT result = ReadProxyInfoFields(other, &copy);
  if (FAILED(result)) return result;
  record_ = std::move(copy);
  return S_OK;
}

HRESULT CProxyInfoSetting::Serialize(std::vector<uint8_t>& out) const {
  owner_.DCheckCalledOnOwningThread();
  out.clear();
  // No proxy is stored as no bytes at all, whatever the other fields hold.
  if (record_.type == kProxyTypeNone) return S_OK;
  // Done before anything is appended: when protection fails, the output stays empty and the
  // password is not written in clear.
  std::optional<std::vector<uint8_t>> password = QzTessary::ProtectProxyPassword(record_.password);
  if (!password) return E_FAIL;
  std::string server = tessary::WideToUtf8String(record_.server);
  std::string user = tessary::WideToUtf8String(record_.user);
  // 18 is the fixed part: four 4-byte numbers and the 2-byte port. With a 9-byte server, a 4-byte
  // user and a 40-byte password the record takes 71 bytes. The lengths count UTF-8 bytes, not
  // characters.
  out.reserve(18 + server.size() + user.size() + password->size());
  QzTessary::AppendU32(out, Type());
  QzTessary::AppendU32(out, static_cast<uint32_t>(server.size()));
  QzTessary::AppendText(out, server);
  QzTessary::AppendU16(out, record_.port);
  QzTessary::AppendU32(out, static_cast<uint32_t>(user.size()));
  QzTessary::AppendText(out, user);
  QzTessary::AppendU32(out, static_cast<uint32_t>(password->size()));
  QzTessary::AppendBytes(out, *password);
  return S_OK;
}

size_t CProxyInfoSetting::Deserialize(std::span<const uint8_t> bytes) {
  owner_.DCheckCalledOnOwningThread();
  QzTessary::ProxyRecordReader reader(bytes);
  uint32_t type = 0;
  uint32_t length = 0;
  uint16_t port = 0;
  std::span<const uint8_t> server;
  std::span<const uint8_t> user;
  std::span<const uint8_t> password;
  // Each length is read right before the bytes it measures, so one variable serves all three and
  // the order of the chain matters. The first field that cannot be read ends it with 0, before the
  // record is touched.
  if (!reader.ReadU32(type) || !reader.ReadU32(length) || !reader.ReadBytes(length, server) ||
      !reader.ReadU16(port) || !reader.ReadU32(length) || !reader.ReadBytes(length, user) ||
      !reader.ReadU32(length) || !reader.ReadBytes(length, password)) {
    return 0;
  }
  QzTessary::ProxyPasswordField field = QzTessary::ReadProxyPasswordField(password);
  record_.type = static_cast<int32_t>(type);
  record_.server = Utf8Text(server);
  record_.port = port;
  record_.user = Utf8Text(user);
  record_.password = std::move(field.password);
  passwordReadInClear_ = field.inClear;
  return reader.Consumed();
}

HRESULT CreateProxyInfoSetting(const ie_proxy_info* record, IProxyInfoSetting** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // Checked before an object exists; *out is already null by then, so a failure from here on
  // leaves null behind.
  if (record != nullptr && !IsValidProxyType(static_cast<uint32_t>(record->type))) {
    return KRN_E_INVALID_PROXY_TYPE;
  }
  // Holds the new object until Detach hands its reference to the caller.
  ComPtr<CProxyInfoSetting::Object> object;
  if (FAILED(CProxyInfoSetting::Create(object))) return E_FAIL;
  if (record != nullptr) object->Assign(*record);
  *out = object.Detach();
  return S_OK;
}

// Two sides without a proxy are the same whatever else they carry: null and an object of type 0
// match, null and an object of type 2 do not.
bool IsSameProxyInfo(CProxyInfoSetting* left, IProxyInfo* right) {
  if (right != nullptr && static_cast<IProxyInfo*>(left) == right) return true;
  ULONG leftType = left == nullptr ? 0 : left->Type();
  ULONG rightType = 0;
  if (right != nullptr && FAILED(right->GetProxyType(&rightType))) return false;
  if (leftType == 0 && rightType == 0) return true;
  // At least one side names a proxy by now, so a null on the other side cannot match.
  if (left == nullptr || right == nullptr) return false;
  ie_proxy_info other;
  if (FAILED(ReadProxyInfoFields(right, &other))) return false;
  return left->Record() == other;
}
