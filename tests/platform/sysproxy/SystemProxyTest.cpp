/*
 * Checks how QuerySystemProxy turns the proxy environment variables into a proxy list, a bypass
 * list and credentials for each kind. The variables belong to the whole process and are read again
 * on each query, so QueryWith sets or clears all four proxy variables before asking. no_proxy is
 * outside its reach and is handled by the last test itself.
 */
#include "platform/sysproxy/SystemProxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessary::platform {
namespace {

// Null means the variable is unset, which differs from setting it to an empty string. The order
// http, https, ftp, all matters, as the cases fill the fields by position.
struct Variables {
  const char* http = nullptr;
  const char* https = nullptr;
  const char* ftp = nullptr;
  const char* all = nullptr;
};

SystemProxySetting QueryWith(const Variables& variables) {
  auto set = [](const char* name, const char* value) {
    // Clearing matters as much as setting: a value left by the previous case or inherited from the
    // shell would otherwise show up in the list.
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  set("http_proxy", variables.http);
  set("https_proxy", variables.https);
  set("ftp_proxy", variables.ftp);
  set("all_proxy", variables.all);
  return QuerySystemProxy();
}

TEST(SystemProxyTest, VariablesBecomeTheProxyList) {
  struct Case {
    const char* label;
    Variables variables;
    std::u16string list;
  };
  const Case cases[] = {
      {"nothing set", {}, u""},
      {"each kind", {"http://a:80", "https://b:443", "ftp://f:21", nullptr},
       u"http=http://a:80 https=http://b:443 ftp=ftp://f:21"},
      {"an HTTP proxy for FTP URLs stays an HTTP proxy", {nullptr, nullptr, "http://squid:3128/", nullptr},
       u"ftp=http://squid:3128"},
      {"no scheme is an HTTP proxy", {"proxy:8080", nullptr, nullptr, nullptr}, u"http=http://proxy:8080"},
      {"the scheme is not case-sensitive", {"HTTP://a:80", nullptr, nullptr, nullptr}, u"http=http://a:80"},
      {"all_proxy serves the kinds left unset", {"http://a:80", nullptr, nullptr, "http://g:3128"},
       u"http=http://a:80 https=http://g:3128 ftp=http://g:3128"},
      {"a SOCKS all_proxy is the SOCKS proxy only", {nullptr, nullptr, nullptr, "socks5h://s:1080"},
       u"socks=s:1080"},
      {"a SOCKS proxy in a kind's variable", {"socks4://s4:1080", nullptr, nullptr, nullptr}, u"socks=s4:1080"},
      {"all_proxy names the SOCKS proxy first", {"socks4://s4:1080", nullptr, nullptr, "socks5://s5:1081"},
       u"socks=s5:1081"},
      {"unknown schemes and spaced values are skipped", {"gopher://x:70", "http://a b:1", nullptr, nullptr},
       u""},
      // The list's pieces are found by their "kind=" text anywhere in them.
      {"a host holding '=' is skipped, not read as another kind's piece",
       {nullptr, nullptr, "ftp://f:21", "socks5://ftp=evil:1"}, u"ftp=ftp://f:21"},
      {"the path and surrounding spaces go", {" http://a:80/some/path ", nullptr, nullptr, nullptr},
       u"http=http://a:80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QueryWith(c.variables).proxyList, c.list) << c.label;
  }
}

TEST(SystemProxyTest, UserAndPasswordComeFromTheUrlDecoded) {
  // The first ':' ends the user name, so "p%40ss:word" is the password and keeps its own ':'. Its
  // %40 becomes '@' in the value without being taken for the end of the credentials. None of this
  // may appear in the list.
  SystemProxySetting setting =
      QueryWith({"http://al%20ice:p%40ss:word@a:80", nullptr, "ftp://bob@f:21", "socks5://carol:s3@s:1080"});
  EXPECT_EQ(setting.proxyList, u"http=http://a:80 ftp=ftp://f:21 socks=s:1080");
  EXPECT_EQ(setting.http.user, u"al ice");
  EXPECT_EQ(setting.http.password, u"p@ss:word");
  EXPECT_EQ(setting.ftp.user, u"bob");
  EXPECT_EQ(setting.ftp.password, u"");
  EXPECT_EQ(setting.socks.user, u"carol");
  EXPECT_EQ(setting.socks.password, u"s3");
  EXPECT_EQ(setting.https.user, u"") << "the SOCKS all_proxy does not serve HTTPS";
}

TEST(SystemProxyTest, NoProxyBecomesTheBypassList) {
  // Commas become semicolons, the spaces around entries go, and the empty entry between the two
  // commas is dropped.
  setenv("no_proxy", "localhost, .corp.example ,,10.0.0.1", 1);
  EXPECT_EQ(QuerySystemProxy().bypassList, u"localhost;.corp.example;10.0.0.1");
  unsetenv("no_proxy");
  EXPECT_EQ(QuerySystemProxy().bypassList, u"");
}

}  // namespace
}  // namespace tessary::platform
