#include "kernel/proxyverify/ProxyCheck.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "foundation/util/ModuleFile.h"
#include "tessary/ResultCodes.h"
#include "kernel/proxyverify/KestrinBinding.h"
#include "tests/sdk/proxycheck/LocalProxy.h"

namespace tessary::test {
namespace {

using Protocol = LocalProxy::Protocol;
using Behaviour = LocalProxy::Behaviour;

constexpr int32_t kSocks = 1;
constexpr int32_t kHttp = 2;

std::u16string KestrinPath() { return GetModuleDirectory() + u"SDK/Kestrin.dll"; }

TEST(ProxyCheckTest, MapsWhatTheProxyDidToResults) {
  setenv("TESSARY_PROXY_CHECK_TIMEOUT_MS", "300", 1);
  SetKestrinLibraryPath(KestrinPath());
  struct {
    const char* label;
    Protocol protocol;
    Behaviour behaviour;
    int32_t type;
    const char16_t* password;
    HRESULT result;
  } const rows[] = {
      {"socks_works", Protocol::kSocks5, Behaviour::kGrant, kSocks, u"s3cret", S_OK},
      {"socks_bad_password", Protocol::kSocks5, Behaviour::kGrant, kSocks, u"wrong",
       KRN_E_PROXY_VERIFY_REJECTED},
      {"socks_silent", Protocol::kSocks5, Behaviour::kSilent, kSocks, u"s3cret", KRN_E_TIMEOUT},
      {"http_works", Protocol::kHttp, Behaviour::kGrant, kHttp, u"s3cret", S_OK},
      {"http_denied", Protocol::kHttp, Behaviour::kDeny, kHttp, u"s3cret",
       KRN_E_PROXY_VERIFY_REJECTED},
      {"http_garbage", Protocol::kHttp, Behaviour::kGarbage, kHttp, u"s3cret",
       KRN_E_PROXY_VERIFY_FAILED},
      // The type decides the protocol: a SOCKS proxy checked as HTTP fails.
      {"wrong_protocol", Protocol::kSocks5, Behaviour::kGrant, kHttp, u"s3cret",
       KRN_E_PROXY_VERIFY_FAILED},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    LocalProxy proxy(row.protocol, row.behaviour, "alice", "s3cret");
    EXPECT_EQ(CheckProxy(row.type, u"127.0.0.1", proxy.port(), u"alice", row.password),
              row.result);
  }
}

TEST(ProxyCheckTest, NoProxyAndFtpNeedNoLibrary) {
  // No library path: a call to the library would fail the check.
  EXPECT_EQ(CheckProxy(0, u"", 0, u"", u""), S_OK);
  EXPECT_EQ(CheckProxy(3, u"127.0.0.1", 21, u"", u""), KRN_E_PROXY_VERIFY_FAILED);
}

TEST(ProxyCheckTest, LibraryIsBoundOnceItCanBeLoaded) {
  LocalProxy proxy(Protocol::kSocks5, Behaviour::kGrant);
  // Before the path is set, and while it names nothing, checks fail ...
  EXPECT_EQ(CheckProxy(kSocks, u"127.0.0.1", proxy.port(), u"", u""), KRN_E_PROXY_VERIFY_FAILED);
  SetKestrinLibraryPath(GetModuleDirectory() + u"SDK/NoSuchLibrary.dll");
  EXPECT_EQ(CheckProxy(kSocks, u"127.0.0.1", proxy.port(), u"", u""), KRN_E_PROXY_VERIFY_FAILED);
  EXPECT_EQ(proxy.served(), 0);
  // ... and are not disabled for good by that.
  SetKestrinLibraryPath(KestrinPath());
  EXPECT_EQ(CheckProxy(kSocks, u"127.0.0.1", proxy.port(), u"", u""), S_OK);
}

}  // namespace
}  // namespace tessary::test
