#include "kernel/proxy/ie_proxy_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessary::test {
namespace {

using platform::SystemProxySetting;
using qz::win32::ie_proxy_setting;

struct Records {
  ie_proxy_info http, ftp, https, socks;
};

Records Read(const ie_proxy_setting& setting) {
  Records records;
  setting.get_http_proxy(records.http);
  setting.get_ftp_proxy(records.ftp);
  setting.get_https_proxy(records.https);
  setting.get_socks_proxy(records.socks);
  return records;
}

Records FromList(std::u16string list) {
  SystemProxySetting answer;
  answer.proxyList = std::move(list);
  return Read(ie_proxy_setting(answer));
}

ie_proxy_info Proxy(int32_t type, std::u16string server, uint16_t port) {
  return {type, std::move(server), port, u"", u""};
}

TEST(IeProxySettingTest, ProxyListPieces) {
  const ie_proxy_info none;
  struct Case {
    const char* label;
    std::u16string list;
    Records expected;
  };
  const Case cases[] = {
      {"two prefixed pieces", u"http=a:80 https=b:443",
       {Proxy(2, u"a", 80), none, Proxy(2, u"b", 443), none}},
      {"one piece without a prefix serves three kinds", u"c:8080",
       {Proxy(2, u"c", 8080), Proxy(2, u"c", 8080), Proxy(2, u"c", 8080), none}},
      {"SOCKS always has type 1", u"socks=d:1080 socks=http://e:1081",
       {none, none, none, Proxy(1, u"e", 1081)}},
      {"a piece without a port is dropped", u"http=a", {none, none, none, none}},
      {"schemes give the type", u"ftp=f:21 http=ftp://g:2121 https=http://h:3128",
       {Proxy(3, u"g", 2121), Proxy(3, u"f", 21), Proxy(2, u"h", 3128), none}},
      {"an unknown scheme names no proxy", u"http=gopher://x:70", {none, none, none, none}},
      {"gopher and empty pieces are ignored", u"gopher=x:70  ftp=f:21",
       {none, Proxy(3, u"f", 21), none, none}},
      {"the bare piece ends the list", u"c:8080 socks=d:1080",
       {Proxy(2, u"c", 8080), Proxy(2, u"c", 8080), Proxy(2, u"c", 8080), none}},
      {"the port stops at the first non-digit", u"http=a:8080/x", {Proxy(2, u"a", 8080), none, none, none}},
      {"the highest port", u"http=a:65535", {Proxy(2, u"a", 65535), none, none, none}},
      // Cut to 16 bits, 70000 would silently become port 4464.
      {"a port above 65535 is dropped", u"http=a:70000 https=b:99999999999999999999",
       {none, none, none, none}},
      {"no list", u"", {none, none, none, none}},
  };
  for (const Case& c : cases) {
    Records got = FromList(c.list);
    EXPECT_EQ(got.http, c.expected.http) << c.label;
    EXPECT_EQ(got.ftp, c.expected.ftp) << c.label;
    EXPECT_EQ(got.https, c.expected.https) << c.label;
    EXPECT_EQ(got.socks, c.expected.socks) << c.label;
  }
}

TEST(IeProxySettingTest, CredentialsGoToTheRecordsThatNameAProxy) {
  SystemProxySetting answer;
  answer.proxyList = u"http=a:80 socks=d:1080";
  answer.http = {u"alice", u"pw"};
  answer.ftp = {u"nobody", u"nothing"};
  answer.socks = {u"bob", u""};
  Records got = Read(ie_proxy_setting(answer));
  EXPECT_EQ(got.http.user, u"alice");
  EXPECT_EQ(got.http.password, u"pw");
  EXPECT_EQ(got.socks.user, u"bob");
  EXPECT_EQ(got.ftp, ie_proxy_info()) << "no proxy, so no credentials";
}

TEST(IeProxySettingTest, TheSystemSettingComesFromTheProxyVariables) {
  setenv("http_proxy", "http://carol:p%40ss@proxy.corp:3128/", 1);
  setenv("all_proxy", "socks5://gate:1080", 1);
  unsetenv("https_proxy");
  unsetenv("ftp_proxy");
  Records got = Read(ie_proxy_setting());
  EXPECT_EQ(got.http, (ie_proxy_info{2, u"proxy.corp", 3128, u"carol", u"p@ss"}));
  EXPECT_EQ(got.socks, Proxy(1, u"gate", 1080));
  EXPECT_EQ(got.https, ie_proxy_info()) << "a SOCKS all_proxy is the SOCKS record only";
}

}  // namespace
}  // namespace tessary::test
