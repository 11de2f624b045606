// The kernel's proxy slots over the system proxy, and its speed-limit
// slots over the arbiter.

#include <cstdlib>

#include "kernel/proxy/IProxyInfoSetting.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

// Checks two groups of slots on a fresh kernel that has a recording sink attached. The proxy tests
// set the process's proxy variables, let the kernel read the system proxies and copy each returned
// object into plain fields, so it can be released before anything is compared. The speed-limit
// test sets, queries and cancels limits by handle, and compares the recorded property ids with the
// events that reached the sink. Environment variables outlive a test, so a test that depends on
// them has to set them first.
struct ProxyFields {
  // No test expects 99, so a getter that succeeds without writing is noticed.
  ULONG type = 99;
  std::u16string server;
  USHORT port = 0;
};

ProxyFields Read(IProxyInfoSetting* proxy) {
  ProxyFields fields;
  EXPECT_EQ(proxy->GetProxyType(&fields.type), S_OK);
  BSTR server = nullptr;
  EXPECT_EQ(proxy->GetServer(&server), S_OK);
  fields.server = std::u16string(platform::BstrView(server));
  SysFreeString(server);
  EXPECT_EQ(proxy->GetPort(&fields.port), S_OK);
  return fields;
}

// Clears both spellings of the names first, so a value inherited from the shell cannot supply a
// second proxy.
void SetOnlyProxyVariable(const char* name, const char* value) {
  for (const char* variable : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                               "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"}) {
    unsetenv(variable);
  }
  setenv(name, value, 1);
}

class SlotsTest : public testing::Test {
 protected:
  SlotsTest() : kernel_(NewKernel()) {
    EXPECT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_)), S_OK);
  }

  // Reads the three system proxies through the kernel.
  std::vector<ProxyFields> ReadSystemProxies() {
    IProxyInfoSetting* http = nullptr;
    IProxyInfoSetting* ftp = nullptr;
    IProxyInfoSetting* https = nullptr;
    EXPECT_EQ(kernel_->ReadIeProxy(&http, &ftp, &https), S_OK);
    std::vector<ProxyFields> fields;
    // The order follows ReadIeProxy's parameters: index 0 is http, 1 is ftp and 2 is https.
    for (IProxyInfoSetting* proxy : {http, ftp, https}) {
      fields.push_back(Read(proxy));
      proxy->Release();
    }
    return fields;
  }

  // Declared before kernel_ because members are destroyed in reverse order, so the sink outlives
  // the kernel it is attached to.
  RecordingSink sink_;
  platform::ComPtr<KernelObject> kernel_;
};

TEST_F(SlotsTest, SystemProxiesFallBackToTheSocksProxy) {
  SetOnlyProxyVariable("http_proxy", "http://a.example:8080/");
  auto fields = ReadSystemProxies();
  EXPECT_EQ(fields[0].type, 2u);
  EXPECT_EQ(fields[0].server, u"a.example");
  EXPECT_EQ(fields[0].port, 8080);
  EXPECT_EQ(fields[1].type, 0u);
  EXPECT_EQ(fields[2].type, 0u);

  SetOnlyProxyVariable("http_proxy", "socks5://d.example:1080/");
  fields = ReadSystemProxies();
  // Unlike the plain http proxy above, which left ftp and https at type 0, one socks5 address is
  // reported for all three.
  for (const ProxyFields& f : fields) {
    EXPECT_EQ(f.type, 1u);
    EXPECT_EQ(f.server, u"d.example");
    EXPECT_EQ(f.port, 1080);
  }
  EXPECT_EQ(kernel_->ReadIeProxy(nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(SlotsTest, ANewProxySettingIsEmpty) {
  IProxyInfoSetting* proxy = nullptr;
  ASSERT_EQ(kernel_->CreateProxyInfoSetting(&proxy), S_OK);
  EXPECT_EQ(Read(proxy).type, 0u);
  EXPECT_EQ(kernel_->CreateProxyInfoSetting(&proxy), E_INVALIDARG);  // not null on entry
  proxy->Release();
  IProxyVerifier* verifier = nullptr;
  EXPECT_EQ(kernel_->CreateProxyVerifier(nullptr, &verifier), E_INVALIDARG);
}

TEST_F(SlotsTest, SpeedLimitsAreCheckedRecordedAndFiredWhenPermanent) {
  ULONG handle = 0;
  EXPECT_EQ(kernel_->SetApplicationSpeedLimit(0, 1, 1, FALSE, 0xFFFFFFFF, nullptr), E_INVALIDARG);
  EXPECT_EQ(kernel_->SetApplicationSpeedLimit(8, 1, 1, FALSE, 1000, &handle), E_INVALIDARG);
  EXPECT_TRUE(kernel_->GetChangedPropertyIds().empty());

  // A limit that is not permanent is recorded but fires no event; the permanent one below does.
  ASSERT_EQ(kernel_->SetApplicationSpeedLimit(5, 1000, 2000, FALSE, 1000, &handle), S_OK);
  EXPECT_TRUE(sink_.propertyIds.empty());
  EXPECT_EQ(kernel_->GetChangedPropertyIds(), std::vector<uint32_t>{QzTessary::TPI_ApplicationSpeedLimit});
  ULONG list = 0, first = 0, second = 0, permanent = 9, expiry = 0;
  ASSERT_EQ(kernel_->QueryApplicationSpeedLimit(handle, &list, &first, &second, &permanent, &expiry), S_OK);
  EXPECT_EQ(list, 5u);
  EXPECT_EQ(first, 1000u);
  EXPECT_EQ(second, 2000u);
  EXPECT_EQ(permanent, 0u);

  ASSERT_EQ(kernel_->SetApplicationSpeedLimit(0, 204800, 1048576, TRUE, 0xFFFFFFFF, nullptr), S_OK);
  EXPECT_EQ(sink_.propertyIds, std::vector<LONG>{QzTessary::TPI_ApplicationSpeedLimit});
  // Two limits are live here, 2000 on list 5 and 1048576 on list 0. List 0 is reported, so neither
  // the smaller value nor the earlier call decides.
  ASSERT_EQ(kernel_->GetCriticalApplicationSpeedLimit(&list, &first, &second), S_OK);
  EXPECT_EQ(list, 0u);
  EXPECT_EQ(second, 1048576u);
  EXPECT_EQ(kernel_->CancelApplicationSpeedLimit(handle), S_OK);
  EXPECT_EQ(kernel_->CancelApplicationSpeedLimit(handle), S_FALSE);
  EXPECT_EQ(kernel_->QueryApplicationSpeedLimit(handle, &list, &first, &second, &permanent, &expiry), E_FAIL);
}

}  // namespace
}  // namespace tessary::test
