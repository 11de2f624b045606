#include "kernel/proxyverify/CProxyVerifier.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/ModuleFile.h"
#include "tessary/ResultCodes.h"
#include "kernel/proxyverify/KestrinBinding.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "tests/kernel/support/CommandHarness.h"
#include "tests/sdk/proxycheck/LocalProxy.h"

namespace tessary::test {
namespace {

using platform::ComObject;
using platform::ComPtr;
using Protocol = LocalProxy::Protocol;
using Behaviour = LocalProxy::Behaviour;

// A proxy description as a client hands it in.
class FakeProxy : public platform::ObjectRoot, public IProxyInfo {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<FakeProxy, IProxyInfo>()};
    return kMap;
  }
  HRESULT GetProxyType(ULONG* type) override {
    *type = type_;
    return S_OK;
  }
  HRESULT GetServer(BSTR* server) override { return Copy(server_, server); }
  HRESULT GetPort(USHORT* port) override {
    *port = port_;
    return S_OK;
  }
  HRESULT GetUser(BSTR* user) override { return Copy(user_, user); }
  HRESULT GetPassword(BSTR* password) override { return Copy(password_, password); }

  ULONG type_ = 0;
  std::u16string server_ = u"127.0.0.1";
  USHORT port_ = 0;
  std::u16string user_;
  std::u16string password_;

 private:
  static HRESULT Copy(const std::u16string& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
  }
};

struct Completion {
  IProxyVerifier* source;
  HRESULT result;
  ULONG cookie;
};

class RecordingCallback : public platform::ObjectRoot, public IProxyVerifierVerifyCallback {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<RecordingCallback, IProxyVerifierVerifyCallback>()};
    return kMap;
  }
  HRESULT Complete(IProxyVerifier* source, HRESULT result, ULONG cookie) override {
    completions.push_back({source, result, cookie});
    return S_OK;
  }
  std::vector<Completion> completions;
};

class ProxyVerifierTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARY_PROXY_CHECK_TIMEOUT_MS", "300", 1);
    SetKestrinLibraryPath(GetModuleDirectory() + u"SDK/Kestrin.dll");
    harness_.Start();
    ASSERT_EQ(ComObject<RecordingCallback>::Create(callback_), S_OK);
  }

  ComPtr<IProxyVerifier> NewVerifier(ULONG type, USHORT port, std::u16string password = u"s3cret") {
    ComPtr<ComObject<FakeProxy>> proxy;
    EXPECT_EQ(ComObject<FakeProxy>::Create(proxy), S_OK);
    proxy->type_ = type;
    proxy->port_ = port;
    proxy->user_ = u"alice";
    proxy->password_ = std::move(password);
    ComPtr<IProxyVerifier> verifier;
    EXPECT_EQ(CProxyVerifier::Create(nullptr, &harness_.commands(), proxy.Get(), verifier.Out()),
              S_OK);
    return verifier;
  }

  bool PumpUntilCompleted(size_t count) {
    return CommandHarness::PumpUntil([&] { return callback_->completions.size() >= count; });
  }

  CommandHarness harness_;
  ComPtr<ComObject<RecordingCallback>> callback_;
};

TEST_F(ProxyVerifierTest, ReportsEachCheckToTheCallback) {
  struct {
    const char* label;
    Protocol protocol;
    Behaviour behaviour;
    ULONG type;
    const char16_t* password;
    HRESULT result;
  } const rows[] = {
      {"socks_good", Protocol::kSocks5, Behaviour::kGrant, 1, u"s3cret", S_OK},
      {"socks_bad_password", Protocol::kSocks5, Behaviour::kGrant, 1, u"nope",
       KRN_E_PROXY_VERIFY_REJECTED},
      {"socks_refused", Protocol::kSocks5, Behaviour::kDeny, 1, u"s3cret",
       KRN_E_PROXY_VERIFY_REJECTED},
      {"socks_timed_out", Protocol::kSocks5, Behaviour::kSilent, 1, u"s3cret", KRN_E_TIMEOUT},
      {"http_good", Protocol::kHttp, Behaviour::kGrant, 2, u"s3cret", S_OK},
      {"http_bad_password", Protocol::kHttp, Behaviour::kGrant, 2, u"nope",
       KRN_E_PROXY_VERIFY_REJECTED},
      {"http_refused", Protocol::kHttp, Behaviour::kDeny, 2, u"s3cret",
       KRN_E_PROXY_VERIFY_REJECTED},
      {"http_timed_out", Protocol::kHttp, Behaviour::kSilent, 2, u"s3cret", KRN_E_TIMEOUT},
      {"ftp_proxy", Protocol::kHttp, Behaviour::kGrant, 3, u"s3cret", KRN_E_PROXY_VERIFY_FAILED},
  };
  ULONG cookie = 100;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    LocalProxy proxy(row.protocol, row.behaviour, "alice", "s3cret");
    auto verifier = NewVerifier(row.type, proxy.port(), row.password);
    size_t before = callback_->completions.size();
    ASSERT_EQ(verifier->VerifyAsync(callback_.Get(), ++cookie), S_OK);
    ASSERT_TRUE(PumpUntilCompleted(before + 1));
    const Completion& done = callback_->completions.back();
    EXPECT_EQ(done.result, row.result);
    EXPECT_EQ(done.cookie, cookie);
    EXPECT_EQ(done.source, verifier.Get());
  }
}

TEST_F(ProxyVerifierTest, CancelSilencesRunningAndLaterChecks) {
  LocalProxy proxy(Protocol::kSocks5, Behaviour::kGrant, "alice", "s3cret");
  auto verifier = NewVerifier(1, proxy.port());
  ASSERT_EQ(verifier->VerifyAsync(callback_.Get(), 1), S_OK);
  EXPECT_EQ(verifier->Cancel(), S_OK);
  // The running check runs to its end ...
  ASSERT_TRUE(CommandHarness::PumpUntil([&] { return proxy.served() == 1; }));
  ASSERT_TRUE(harness_.PumpUntilIdle());
  ASSERT_EQ(verifier->VerifyAsync(callback_.Get(), 2), S_OK);
  ASSERT_TRUE(harness_.PumpUntilIdle());
  EXPECT_TRUE(callback_->completions.empty());  // ... and nobody heard of either
}

TEST_F(ProxyVerifierTest, OverlappingChecksAndANullCallback) {
  LocalProxy slow(Protocol::kSocks5, Behaviour::kSilent);
  LocalProxy fast(Protocol::kHttp, Behaviour::kGrant, "alice", "s3cret");
  auto waiting = NewVerifier(1, slow.port());
  auto quick = NewVerifier(2, fast.port());
  ASSERT_EQ(waiting->VerifyAsync(callback_.Get(), 1), S_OK);
  ASSERT_EQ(quick->VerifyAsync(callback_.Get(), 2), S_OK);
  ASSERT_EQ(quick->VerifyAsync(nullptr, 3), S_OK);  // checks, reports to no one
  ASSERT_TRUE(PumpUntilCompleted(2));
  ASSERT_TRUE(harness_.PumpUntilIdle());
  ASSERT_EQ(callback_->completions.size(), 2u);
  EXPECT_EQ(callback_->completions[0].cookie, 2u);  // the quick one did not wait
  EXPECT_EQ(callback_->completions[1].result, KRN_E_TIMEOUT);
  EXPECT_TRUE(CommandHarness::PumpUntil([&] { return fast.served() == 2; }));
}

TEST_F(ProxyVerifierTest, ProxyOfNoTypeOrABadOne) {
  SetKestrinLibraryPath(u"");  // a call to the library would fail the check
  auto none = NewVerifier(0, 0);
  ASSERT_EQ(none->VerifyAsync(callback_.Get(), 7), S_OK);
  ASSERT_TRUE(PumpUntilCompleted(1));
  EXPECT_EQ(callback_->completions[0].result, S_OK);

  auto bad = NewVerifier(4, 1080);
  EXPECT_EQ(bad->VerifyAsync(callback_.Get(), 8), KRN_E_INVALID_PROXY_TYPE);
  ASSERT_TRUE(harness_.PumpUntilIdle());
  EXPECT_EQ(callback_->completions.size(), 1u);
}

TEST_F(ProxyVerifierTest, CreationArguments) {
  ComPtr<ComObject<FakeProxy>> proxy;
  ASSERT_EQ(ComObject<FakeProxy>::Create(proxy), S_OK);
  IProxyVerifier* out = nullptr;
  EXPECT_EQ(CProxyVerifier::Create(nullptr, &harness_.commands(), nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(CProxyVerifier::Create(nullptr, &harness_.commands(), proxy.Get(), nullptr),
            E_INVALIDARG);
  IProxyVerifier* held = reinterpret_cast<IProxyVerifier*>(proxy.Get());
  EXPECT_EQ(CProxyVerifier::Create(nullptr, &harness_.commands(), proxy.Get(), &held),
            E_INVALIDARG);
  ASSERT_EQ(CProxyVerifier::Create(nullptr, &harness_.commands(), proxy.Get(), &out), S_OK);
  // Only IProxyVerifier and IUnknown are answered.
  void* other = nullptr;
  EXPECT_EQ(out->QueryInterface(IID_IProxyInfo, &other), E_NOINTERFACE);
  out->Release();
}

}  // namespace
}  // namespace tessary::test
