#pragma once

#include <string>
#include <vector>

#include "kernel/proxy/CEngineProxySetting.h"
#include "kernel/proxy/CProxyInfoSetting.h"
#include "kernel/proxy/CProxyMgrDriver.h"

namespace tessary::test {

inline platform::ComPtr<CProxyInfoSetting::Object> MakeProxy(ULONG type, std::u16string server,
                                                             USHORT port, std::u16string user = u"",
                                                             std::u16string password = u"") {
  platform::ComPtr<CProxyInfoSetting::Object> proxy;
  CProxyInfoSetting::Create(proxy);
  proxy->Assign({static_cast<int32_t>(type), std::move(server), port, std::move(user),
                 std::move(password)});
  return proxy;
}

struct FakeProxyDriver final : CProxyMgrDriver {
  explicit FakeProxyDriver(int32_t id = kNoEngineTaskId) : engineTaskId(id) {}
  int32_t GetEngineTaskId() override { return engineTaskId; }
  int32_t engineTaskId;
};

// An engine-wide proxy setting that records what it would post.
struct RecordingEngineProxy {
  std::vector<ie_proxy_info> posts;
  QzTessary::CEngineProxySetting setting{[this](uint32_t type, const char16_t* server,
                                                uint16_t port, const char16_t* user,
                                                const char16_t* password) {
    posts.push_back({static_cast<int32_t>(type), server, port, user, password});
  }};
};

}  // namespace tessary::test
