// The proxy checker loaded as the kernel loads it: SDK/Kestrin.dll beside
// the test program, against proxies of the test's own on 127.0.0.1.

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sdk/include/Kestrin.h"
#include "tests/sdk/proxycheck/LocalNameServer.h"
#include "tests/sdk/proxycheck/LocalProxy.h"

namespace tessary::test {
namespace {

using Protocol = LocalProxy::Protocol;
using Behaviour = LocalProxy::Behaviour;

// The time limit of every check here: short enough that a silent proxy ends
// the case quickly.
constexpr std::chrono::milliseconds kTimeLimit{300};

class KestrinTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARY_PROXY_CHECK_TIMEOUT_MS", std::to_string(kTimeLimit.count()).c_str(), 1);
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

  // Sets one checker variable and reads the settings again, as the kernel does before a check.
  int Reconfigure(const char* variable, const std::string& value) {
    setenv(variable, value.c_str(), 1);
    return init_();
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

TEST_F(KestrinTest, HttpAnswersWorksOnlyForAWellFormedSuccessLine) {
  // Each row guards the status-line reading: a success only from
  // "HTTP/1.x 2NN", anything that cannot be a status line a failure at once
  // (the open-ended rows never end their head: waiting for it would time
  // out), and the code read as soon as its line ends, whichever line end.
  struct {
    const char* label;
    const char* reply;
    int answer;
  } const rows[] = {
      {"http_1_1_ok", "HTTP/1.1 200 Connection established\r\n\r\n", kKestrinAnswerWorks},
      {"http_1_0_ok_with_headers", "HTTP/1.0 200 OK\r\nVia: test\r\n\r\n", kKestrinAnswerWorks},
      {"no_reason_phrase", "HTTP/1.1 204\r\n\r\n", kKestrinAnswerWorks},
      {"redirect", "HTTP/1.1 300 Multiple Choices\r\n\r\n", kKestrinAnswerRefused},
      {"informational", "HTTP/1.1 199 Odd\r\n\r\n", kKestrinAnswerRefused},
      {"auth_required", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
       kKestrinAnswerRefused},
      {"letter_after_code", "HTTP/1.1 200x OK\r\n\r\n", kKestrinAnswerFailed},
      {"four_digit_code", "HTTP/1.1 2000 OK\r\n\r\n", kKestrinAnswerFailed},
      {"letter_in_code", "HTTP/1.1 2a0 OK\r\n\r\n", kKestrinAnswerFailed},
      {"version_2", "HTTP/2 200\r\n\r\n", kKestrinAnswerFailed},
      {"lower_case_name", "http/1.1 200 OK\r\n\r\n", kKestrinAnswerFailed},
      {"other_protocol_open_ended", "SSH-2.0-server\r\n", kKestrinAnswerFailed},
      {"bad_code_open_ended", "HTTP/1.1 2x", kKestrinAnswerFailed},
      {"bare_lf_ok", "HTTP/1.1 200 OK\n\n", kKestrinAnswerWorks},
      {"bare_lf_no_reason_refused", "HTTP/1.1 403\n\n", kKestrinAnswerRefused},
      {"status_line_only_open_ended", "HTTP/1.1 200 OK\r\n", kKestrinAnswerWorks},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    LocalProxy proxy(Protocol::kHttp, Behaviour::kReply, "", "", row.reply);
    EXPECT_EQ(verify_("127.0.0.1", proxy.port(), nullptr, nullptr, kKestrinKindHttp), row.answer);
  }
}

TEST_F(KestrinTest, SendsAnAddressTargetAsAnAddress) {
  // A bracketed name is no name a SOCKS5 proxy could resolve.
  struct {
    const char* target;
    int socks_address_type;
    const char* seen;
  } const rows[] = {
      {"[::1]:443", 4, "[::1]:443"},
      {"[2001:db8::7]:80", 4, "[2001:db8::7]:80"},
      {"10.1.2.3:8080", 1, "10.1.2.3:8080"},
      {"check.example:8443", 3, "check.example:8443"},
  };
  LocalProxy socks(Protocol::kSocks5, Behaviour::kGrant);
  LocalProxy http(Protocol::kHttp, Behaviour::kGrant);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    ASSERT_EQ(Reconfigure("TESSARY_PROXY_CHECK_TARGET", row.target), 0);
    EXPECT_EQ(verify_("127.0.0.1", socks.port(), nullptr, nullptr, kKestrinKindSocks),
              kKestrinAnswerWorks);
    EXPECT_EQ(socks.last_address_type(), row.socks_address_type);
    EXPECT_EQ(socks.last_target(), row.seen);
    // HTTP names the target as the request's authority, brackets and all.
    EXPECT_EQ(verify_("127.0.0.1", http.port(), nullptr, nullptr, kKestrinKindHttp),
              kKestrinAnswerWorks);
    EXPECT_EQ(http.last_target(), row.target);
  }
}

TEST_F(KestrinTest, AnUnusableSettingFailsEveryCheck) {
  // A check must never fall back to a host nobody chose, nor resolve
  // through a resolver nobody chose.
  struct {
    const char* variable;
    std::string value;
  } const rows[] = {
      {"TESSARY_PROXY_CHECK_TARGET", ""},
      {"TESSARY_PROXY_CHECK_TARGET", "check.example"},
      {"TESSARY_PROXY_CHECK_TARGET", "check.example:"},
      {"TESSARY_PROXY_CHECK_TARGET", ":80"},
      {"TESSARY_PROXY_CHECK_TARGET", "check.example:0"},
      {"TESSARY_PROXY_CHECK_TARGET", "check.example:65536"},
      {"TESSARY_PROXY_CHECK_TARGET", "check.example:80x"},
      {"TESSARY_PROXY_CHECK_TARGET", "check example:80"},
      {"TESSARY_PROXY_CHECK_TARGET", "::1:80"},
      {"TESSARY_PROXY_CHECK_TARGET", "[::1:80"},
      {"TESSARY_PROXY_CHECK_TARGET", "[not-an-address]:80"},
      {"TESSARY_PROXY_CHECK_TARGET", std::string(256, 'a') + ":80"},
      {"TESSARY_PROXY_CHECK_NAME_SERVER", "name.server"},
      {"TESSARY_PROXY_CHECK_NAME_SERVER", "127.0.0.1:99999"},
      {"TESSARY_PROXY_CHECK_NAME_SERVER", ""},
  };
  LocalProxy proxy(Protocol::kSocks5, Behaviour::kGrant);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
    EXPECT_NE(Reconfigure(row.variable, row.value), 0);
    EXPECT_EQ(verify_("127.0.0.1", proxy.port(), nullptr, nullptr, kKestrinKindSocks),
              kKestrinAnswerFailed);
    unsetenv(row.variable);
  }
  EXPECT_EQ(proxy.served(), 0);

  // Put right, the setting serves again.
  ASSERT_EQ(Reconfigure("TESSARY_PROXY_CHECK_TARGET", "check.example:81"), 0);
  EXPECT_EQ(verify_("127.0.0.1", proxy.port(), nullptr, nullptr, kKestrinKindSocks),
            kKestrinAnswerWorks);
  EXPECT_EQ(proxy.last_target(), "check.example:81");
}

TEST_F(KestrinTest, ResolvesTheProxyThroughTheConfiguredNameServer) {
  LocalNameServer names(LocalNameServer::Mode::kAnswer, "proxy.test");
  LocalProxy proxy(Protocol::kSocks5, Behaviour::kGrant);
  ASSERT_EQ(Reconfigure("TESSARY_PROXY_CHECK_NAME_SERVER", names.setting()), 0);
  EXPECT_EQ(verify_("proxy.test", proxy.port(), nullptr, nullptr, kKestrinKindSocks),
            kKestrinAnswerWorks);
  EXPECT_EQ(verify_("unknown.test", proxy.port(), nullptr, nullptr, kKestrinKindSocks),
            kKestrinAnswerFailed);
  EXPECT_EQ(proxy.served(), 1);
  EXPECT_GE(names.queries(), 2);
}

TEST_F(KestrinTest, EndsWithinItsTimeLimitWhileResolutionHangs) {
  LocalNameServer names(LocalNameServer::Mode::kSilent);
  LocalProxy proxy(Protocol::kHttp, Behaviour::kGrant);
  ASSERT_EQ(Reconfigure("TESSARY_PROXY_CHECK_NAME_SERVER", names.setting()), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(verify_("proxy.test", proxy.port(), nullptr, nullptr, kKestrinKindHttp),
            kKestrinAnswerTimedOut);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, kTimeLimit);
  // Generous for a loaded machine, far below the name server's own waits.
  EXPECT_LT(took, kTimeLimit + std::chrono::milliseconds(700));
  EXPECT_GE(names.queries(), 1);  // the time went on resolution
  EXPECT_EQ(proxy.served(), 0);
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
