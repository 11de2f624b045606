// Feeds the system proxy list parser any list text. Each record it fills is
// empty or a proxy of a kind its slot may hold, with a server taken from
// inside one piece and the credentials of its own kind only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/proxy/ie_proxy_setting.h"
#include "platform/sysproxy/SystemProxy.h"
#include "platform/text/Utf8.h"

namespace {

using tessary::platform::SystemProxyCredentials;

void CheckRecord(const ie_proxy_info& record, std::initializer_list<int32_t> kinds,
                 const SystemProxyCredentials& credentials) {
  if (record.type == kProxyTypeNone) {
    if (!(record == ie_proxy_info())) __builtin_trap();
    return;
  }
  bool allowed = false;
  for (int32_t kind : kinds) allowed = allowed || record.type == kind;
  if (!allowed || record.server.find_first_of(u" :") != std::u16string::npos ||
      record.user != credentials.user || record.password != credentials.password) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessary::platform::SystemProxySetting answer;
  answer.proxyList =
      tessary::platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  answer.http = {u"hu", u"hp"};
  answer.https = {u"su", u"sp"};
  answer.ftp = {u"fu", u"fp"};
  answer.socks = {u"ku", u"kp"};
  qz::win32::ie_proxy_setting setting(answer);
  ie_proxy_info record;
  setting.get_http_proxy(record);
  CheckRecord(record, {kProxyTypeHttp, kProxyTypeFtp}, answer.http);
  setting.get_https_proxy(record);
  CheckRecord(record, {kProxyTypeHttp, kProxyTypeFtp}, answer.https);
  setting.get_ftp_proxy(record);
  CheckRecord(record, {kProxyTypeHttp, kProxyTypeFtp}, answer.ftp);
  setting.get_socks_proxy(record);
  CheckRecord(record, {kProxyTypeSocks}, answer.socks);
  return 0;
}
