#pragma once

// The download engine has one proxy for all of its tasks, while every task
// may name a proxy of its own. So that one task's proxy (and its
// credentials) never silently carries every other task's traffic, the
// engine's proxy belongs to the engine tasks that asked for it:
//
// 1. A task's wish is granted, and posted to the engine, when no other engine
//    task holds a different proxy (no proxy at all counts as a wish too).
//    Granted wishes therefore always agree with what the engine has.
// 2. A different wish while others hold the engine's proxy is refused with
//    KRN_E_INVALID_STATE and nothing is posted; the asking task gives up its
//    earlier hold, and its caller learns that its proxy is not in effect.
// 3. A task lets go when its engine task is deleted; after an engine (re)load
//    no task holds anything.
//
// Owning thread only (the kernel's thread).

#include <cstdint>
#include <functional>
#include <set>

#include "kernel/proxy/ProxyInfoRecord.h"
#include "tessary/WinTypes.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzTessary {

class CEngineProxySetting {
 public:
  // Takes the engine's proxy type (0 none, 1 SOCKS, 2 HTTP) and the fields.
  using Poster = std::function<void(uint32_t type, const char16_t* server, uint16_t port,
                                    const char16_t* user, const char16_t* password)>;

  // The process's one setting, which posts through the engine adapter.
  static CEngineProxySetting& Instance();

  explicit CEngineProxySetting(Poster poster) : poster_(std::move(poster)) {}
  CEngineProxySetting(const CEngineProxySetting&) = delete;
  CEngineProxySetting& operator=(const CEngineProxySetting&) = delete;

  // `proxy` carries the engine type. S_OK when granted (and posted),
  // KRN_E_INVALID_STATE when another engine task holds a different proxy.
  HRESULT Apply(int32_t engineTaskId, const ie_proxy_info& proxy);
  void Release(int32_t engineTaskId);
  void Reset();

 private:
  // Immutable after construction.
  const Poster poster_;
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread.
  ie_proxy_info current_;
  std::set<int32_t> holders_;
};

}  // namespace QzTessary
