#pragma once

// The kernel's own form of one proxy, and the conversion from the client's
// proxy object into it. Any thread may use a record; ReadProxyInfoRecord
// calls the object, so it runs on the object's thread.

#include <cstdint>
#include <string>

#include "tessary/IProxyInfo.h"
#include "tessary/WinTypes.h"

struct ie_proxy_info {
  int32_t type = kProxyTypeNone;
  std::u16string server;
  uint16_t port = 0;
  std::u16string user;
  std::u16string password;

  void Reset() { *this = ie_proxy_info(); }

  friend bool operator==(const ie_proxy_info&, const ie_proxy_info&) = default;
};

// True for the types 0 to 3.
constexpr bool IsValidProxyType(uint32_t type) { return type <= kProxyTypeFtp; }

// Fills `record` from `proxy`. The type is read first: one above 3 answers
// KRN_E_INVALID_PROXY_TYPE and leaves `record` alone. E_INVALIDARG for null
// arguments; a failing getter's result is passed on, `record` untouched.
HRESULT ReadProxyInfoRecord(IProxyInfo* proxy, ie_proxy_info* record);

// The same for a copy that keeps whatever type the proxy has.
HRESULT ReadProxyInfoFields(IProxyInfo* proxy, ie_proxy_info* record);
