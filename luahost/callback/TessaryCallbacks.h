#pragma once

// The completion objects of the kernel class's asynchronous methods. Their
// source is the kernel holder, so a handler gets the global object again.
//
// Threads: the owning thread.

#include "luahost/callback/CLuaCallbackT.h"
#include "tessary/ITessary.h"

namespace tessary::luahost {

// "Complete" (kernel, result, cookie), timed under index 0.
class CTessaryInitializeCallbackImpl : public CLuaCallbackT<ITessaryInitializeCallback> {
 public:
  CTessaryInitializeCallbackImpl();
  HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) override;
};

class CTessaryRequestDefaultListenPortCallbackImpl
    : public CLuaCallbackT<ITessaryRequestDefaultListenPortCallback> {
 public:
  CTessaryRequestDefaultListenPortCallbackImpl();
  HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) override;
};

class CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl
    : public CLuaCallbackT<ITessary3RequestHistoricalMaxDownloadSpeedCallback> {
 public:
  CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl();
  HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) override;
};

// "Complete" (kernel, result, flag, URL text, cookie).
class CTessaryOnGetFilePlayURLCallbackImpl : public CLuaCallbackT<ITessaryOnGetFilePlayURL> {
 public:
  CTessaryOnGetFilePlayURLCallbackImpl();
  HRESULT Complete(ITessary* source, HRESULT result, int flag, BSTR url, ULONG cookie) override;
};

using CTessaryInitializeCallback = platform::ComObject<CTessaryInitializeCallbackImpl>;
using CTessaryRequestDefaultListenPortCallback = platform::ComObject<CTessaryRequestDefaultListenPortCallbackImpl>;
using CTessaryRequestHistoricalMaxDownloadSpeedCallback =
    platform::ComObject<CTessaryRequestHistoricalMaxDownloadSpeedCallbackImpl>;
using CTessaryOnGetFilePlayURLCallback = platform::ComObject<CTessaryOnGetFilePlayURLCallbackImpl>;

}  // namespace tessary::luahost
