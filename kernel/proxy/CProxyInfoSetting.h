#pragma once

// The proxy object the kernel hands to clients and keeps per task channel.
// Besides the two interfaces it converts itself to and from the stored byte
// record of one proxy (little-endian, no gaps):
//
//   u32 type | u32 lenS | server (UTF-8) | u16 port | u32 lenU | user (UTF-8)
//   | u32 lenP | password field
//
// The password field holds the password protected for the current user at
// rest; an empty password is stored as an empty field. A proxy of type 0 is
// stored as no bytes at all.
//
// Owning thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/proxy/IProxyInfoSetting.h"
#include "kernel/proxy/ProxyInfoRecord.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"

class CProxyInfoSetting : public tessary::platform::ObjectRoot, public IProxyInfoSetting {
 public:
  using Object = tessary::platform::ComObject<CProxyInfoSetting>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new empty proxy (type 0) held by `out`.
  static HRESULT Create(tessary::platform::ComPtr<Object>& out);

  HRESULT GetProxyType(ULONG* type) override;
  HRESULT GetServer(BSTR* server) override;
  HRESULT GetPort(USHORT* port) override;
  HRESULT GetUser(BSTR* user) override;
  HRESULT GetPassword(BSTR* password) override;
  HRESULT SetProxyType(ULONG type) override;
  HRESULT SetServer(BSTR server) override;
  HRESULT SetPort(USHORT port) override;
  HRESULT SetUser(BSTR user) override;
  HRESULT SetPassword(BSTR password) override;

  ULONG Type() const { return static_cast<ULONG>(record_.type); }
  const ie_proxy_info& Record() const { return record_; }
  // The five fields of `record`, the type unchecked.
  void Assign(const ie_proxy_info& record) { record_ = record; }

  // Takes password, server, user, type and port of `other`.
  HRESULT CopyFrom(IProxyInfo* other);

  // The byte record: empty for type 0. E_FAIL, with `out` emptied, when the
  // password cannot be protected; it is never written in the clear.
  HRESULT Serialize(std::vector<uint8_t>& out) const;
  // Reads one byte record from the front of `bytes`; the bytes used, or 0
  // (the object unchanged) when the record is not whole. A password field
  // that does not unprotect is taken as the plain UTF-8 of an older record,
  // unless it is a protected blob: that password is unavailable and empty.
  size_t Deserialize(std::span<const uint8_t> bytes);
  // True when the last Deserialize read a password stored in the clear by an
  // older version: the record should be written again, now protected.
  bool PasswordReadInClear() const { return passwordReadInClear_; }

 protected:
  CProxyInfoSetting() = default;

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread.
  ie_proxy_info record_;
  bool passwordReadInClear_ = false;
};

// What the kernel's CreateProxyInfoSetting answers: a new AddRef'd proxy in
// *out, empty for a null `record`, else with its five fields;
// KRN_E_INVALID_PROXY_TYPE for a type above 3, E_FAIL when the object cannot
// be made, E_INVALIDARG for a null `out`.
HRESULT CreateProxyInfoSetting(const ie_proxy_info* record, IProxyInfoSetting** out);

// Equal when both name no proxy (type 0, or null), or when type, port,
// server, user and password are the same (case counts).
bool IsSameProxyInfo(CProxyInfoSetting* left, IProxyInfo* right);
