// The proxy checker loaded as the kernel loads it: SDK/Kestrin.dll beside
// the test program, against proxies of the test's own on 127.0.0.1.

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sdk/include/Kestrin.h"
#include "tests/sdk/proxycheck/LocalProxy.h"

namespace tessary::test {
namespace {

using Protocol = LocalProxy::Protocol;
using Behaviour = LocalProxy::Behaviour;

class KestrinTest : public testing::Test {
 protected:
  void SetUp() override {
    // Short enough that a silent proxy ends the case quickly.
    setenv("TESSARY_PROXY_CHECK_TIMEOUT_MS", "300", 1);
    auto library = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SDK" /
                   "Kestrin.dll";
    handle_ = dlopen(library.c_str(), RTLD_NOW);
    ASSERT_NE(handle_, nullptr) << dlerror();
    init_ = reinterpret_cast<KestrinInitFunction>(dlsym(handle_, kKestrinInitEntry));
    verify_ =
        reinterpret_cast<KestrinProxyVerifyFunction>(dlsym(handle_, kKestrinProxyVerifyEntry));
    ASSERT_NE(init_, nullptr);
    ASSERT_NE(verify_, nullptr);
    EXPECT_EQ(init_(), 0);
  }
  void TearDown() override {
    if (handle_ != nullptr) dlclose(handle_);
  }

  void* handle_ = nullptr;
  KestrinInitFunction init_ = nullptr;
  KestrinProxyVerifyFunction verify_ = nullptr;
};

struct CheckCase {
  const char* label;
  Protocol protocol;
  Behaviour behaviour;
  const char* proxy_user;  // empty: the proxy asks for no credentials
  const char* client_user;
  const char* client_password;
  int answer;
};

// Each row guards one mapping from what the proxy did to the answer the
// kernel turns into its result code.
const CheckCase kCases[] = {
    {"socks_open", Protocol::kSocks5, Behaviour::kGrant, "", "", "", kKestrinAnswerWorks},
    {"socks_open_given_credentials", Protocol::kSocks5, Behaviour::kGrant, "", "u", "p",
     kKestrinAnswerWorks},
    {"socks_login", Protocol::kSocks5, Behaviour::kGrant, "alice", "alice", "s3cret",
     kKestrinAnswerWorks},
    {"socks_bad_password", Protocol::kSocks5, Behaviour::kGrant, "alice", "alice", "wrong",
     kKestrinAnswerRefused},
    {"socks_login_missing", Protocol::kSocks5, Behaviour::kGrant, "alice", "", "",
     kKestrinAnswerRefused},
    {"socks_tunnel_denied", Protocol::kSocks5, Behaviour::kDeny, "", "", "",
     kKestrinAnswerRefused},
    {"socks_garbage", Protocol::kSocks5, Behaviour::kGarbage, "", "", "", kKestrinAnswerFailed},
    {"socks_silent", Protocol::kSocks5, Behaviour::kSilent, "", "", "", kKestrinAnswerTimedOut},
    {"http_open", Protocol::kHttp, Behaviour::kGrant, "", "", "", kKestrinAnswerWorks},
    {"http_login", Protocol::kHttp, Behaviour::kGrant, "alice", "alice", "s3cret",
     kKestrinAnswerWorks},
    {"http_bad_password", Protocol::kHttp, Behaviour::kGrant, "alice", "alice", "wrong",
     kKestrinAnswerRefused},
    {"http_tunnel_denied", Protocol::kHttp, Behaviour::kDeny, "", "", "", kKestrinAnswerRefused},
    {"http_garbage", Protocol::kHttp, Behaviour::kGarbage, "", "", "", kKestrinAnswerFailed},
    {"http_silent", Protocol::kHttp, Behaviour::kSilent, "", "", "", kKestrinAnswerTimedOut},
};

TEST_F(KestrinTest, AnswersWhatTheProxyDid) {
  for (const CheckCase& row : kCases) {
    SCOPED_TRACE(row.label);
    LocalProxy proxy(row.protocol, row.behaviour, row.proxy_user, "s3cret");
    int kind = row.protocol == Protocol::kSocks5 ? kKestrinKindSocks : kKestrinKindHttp;
    EXPECT_EQ(verify_("127.0.0.1", proxy.port(), row.client_user, row.client_password, kind),
              row.answer);
  }
}

TEST_F(KestrinTest, AsksForTheConfiguredTargetAfterInit) {
  LocalProxy socks(Protocol::kSocks5, Behaviour::kGrant);
  LocalProxy http(Protocol::kHttp, Behaviour::kGrant);
  ASSERT_EQ(verify_("127.0.0.1", socks.port(), nullptr, nullptr, kKestrinKindSocks), 0);
  EXPECT_EQ(socks.last_target(), "example.com:80");

  // Settings are read by Init only, so a check between the two keeps the old ones.
  setenv("TESSARY_PROXY_CHECK_TARGET", "check.example:8443", 1);
  ASSERT_EQ(verify_("127.0.0.1", http.port(), nullptr, nullptr, kKestrinKindHttp), 0);
  EXPECT_EQ(http.last_target(), "example.com:80");
  init_();
  ASSERT_EQ(verify_("127.0.0.1", socks.port(), nullptr, nullptr, kKestrinKindSocks), 0);
  EXPECT_EQ(socks.last_target(), "check.example:8443");
  ASSERT_EQ(verify_("127.0.0.1", http.port(), nullptr, nullptr, kKestrinKindHttp), 0);
  EXPECT_EQ(http.last_target(), "check.example:8443");
}

TEST_F(KestrinTest, FailsWithoutAProxyToTalkTo) {
  // A port that was free a moment ago: nothing listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(probe);
  uint32_t closed_port = ntohs(address.sin_port);

  LocalProxy proxy(Protocol::kSocks5, Behaviour::kGrant);
  struct {
    const char* label;
    const char* server;
    uint32_t port;
    int kind;
  } const rows[] = {
      {"nothing_listening", "127.0.0.1", closed_port, kKestrinKindSocks},
      // An empty label: the resolver refuses it without asking a name server,
      // so the case stays on this machine.
      {"unresolvable_host", "no..such.host", proxy.port(), kKestrinKindSocks},
      {"null_server", nullptr, proxy.port(), kKestrinKindSocks},
      {"port_zero", "127.0.0.1", 0, kKestrinKindSocks},
      {"port_too_large", "127.0.0.1", 65536u + proxy.port(), kKestrinKindSocks},
      {"unknown_kind", "127.0.0.1", proxy.port(), 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(verify_(row.server, row.port, nullptr, nullptr, row.kind), kKestrinAnswerFailed);
  }
  EXPECT_EQ(proxy.served(), 0);  // no argument error reached the proxy
}

}  // namespace
}  // namespace tessary::test
