#pragma once

// One proxy check through the proxy-checking library, with its answer mapped
// to the kernel's result: S_OK (the proxy works, or there is no proxy),
// KRN_E_PROXY_VERIFY_REJECTED (it refused the check), KRN_E_TIMEOUT (it did
// not answer in time), KRN_E_PROXY_VERIFY_FAILED (anything else, an FTP
// proxy, or no library). Blocks while the library checks; any thread.

#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

HRESULT CheckProxy(int32_t type, const std::u16string& server, uint16_t port,
                   const std::u16string& user, const std::u16string& password);
