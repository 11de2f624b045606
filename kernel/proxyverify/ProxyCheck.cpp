/*
 * Screens the proxy type, passes the texts on as UTF-8, and turns the library's integer answer
 * into an HRESULT.
 */
#include "kernel/proxyverify/ProxyCheck.h"

#include "tessary/ResultCodes.h"
#include "foundation/util/TextConversion.h"
#include "kernel/proxyverify/KestrinBinding.h"
#include "sdk/include/Kestrin.h"

namespace {

constexpr int32_t kNoProxy = 0;
constexpr int32_t kSocksProxy = 1;
constexpr int32_t kHttpProxy = 2;

}  // namespace

HRESULT CheckProxy(int32_t type, const std::u16string& server, uint16_t port,
                   const std::u16string& user, const std::u16string& password) {
  if (type == kNoProxy) return S_OK;
  // Must precede the call: the conditional below treats whatever is not SOCKS as HTTP, so a type
  // such as 3 has to be turned away here.
  if (type != kSocksProxy && type != kHttpProxy) return KRN_E_PROXY_VERIFY_FAILED;
  int answer = tessary::CallKestrinProxyVerify(
      tessary::WideToUtf8String(server), port, tessary::WideToUtf8String(user),
      tessary::WideToUtf8String(password), type == kSocksProxy ? kKestrinKindSocks : kKestrinKindHttp);
  switch (answer) {
    case kKestrinAnswerWorks: return S_OK;
    case kKestrinAnswerRefused: return KRN_E_PROXY_VERIFY_REJECTED;
    case kKestrinAnswerTimedOut: return KRN_E_TIMEOUT;
    // Also takes kKestrinUnbound, which the binding answers without calling the library.
    default: return KRN_E_PROXY_VERIFY_FAILED;
  }
}
