#pragma once

// The nine sinks of the kernel holder. Every event's source is the kernel
// holder itself, so a listener gets the global object again.
//
// Threads: the owning thread.

#include "luahost/sink/CLuaEventSink.h"
#include "tessary/TessaryEvents.h"

namespace tessary::luahost {

class CTessaryEvent final : public CLuaEventSink<ITessaryEvent> {
 public:
  CTessaryEvent();
  HRESULT OnInitialized(ITessary* source) override;
  HRESULT OnUninitializing(ITessary* source) override;
  HRESULT OnUninitialized(ITessary* source) override;
  HRESULT OnBusyStateChanged(ITessary* source, BOOL busy) override;
  HRESULT OnFatalError(ITessary* source, LONG code) override;
  HRESULT OnPropertyChanged(ITessary* source, LONG propertyId) override;
};

class CTessaryGlobalDownloadSpeedEvent final : public CLuaEventSink<ITessaryGlobalDownloadSpeedEvent> {
 public:
  CTessaryGlobalDownloadSpeedEvent();
  HRESULT OnGlobalDownloadSpeedChanged(ITessary* source, LONG channelMask) override;
};

class CTessaryGlobalUploadSpeedEvent final : public CLuaEventSink<ITessaryGlobalUploadSpeedEvent> {
 public:
  CTessaryGlobalUploadSpeedEvent();
  HRESULT OnGlobalUploadSpeedChanged(ITessary* source, LONG channelMask) override;
};

// "Crashed" asks each listener for one result: the veto of the last one
// that returned successfully is the sink's answer (1: do not restart).
class CTessaryDownloadCrashEvent final : public CLuaEventSink<ITessaryDownloadCrashEvent> {
 public:
  CTessaryDownloadCrashEvent();
  HRESULT OnCrashed(ITessary* source, BOOL* cancel) override;
  HRESULT OnRestarting(ITessary* source) override;
  HRESULT OnRestarted(ITessary* source) override;
};

class CTessaryDownloadBandwidthEvent final : public CLuaEventSink<ITessaryDownloadBandwidthEvent> {
 public:
  CTessaryDownloadBandwidthEvent();
  HRESULT OnDownloadBandwidthChanged(ITessary* source) override;
};

class CTessaryUploadBandwidthEvent final : public CLuaEventSink<ITessaryUploadBandwidthEvent> {
 public:
  CTessaryUploadBandwidthEvent();
  HRESULT OnUploadBandwidthChanged(ITessary* source) override;
};

class CTessaryFlowRateEvent final : public CLuaEventSink<ITessaryFlowRateEvent> {
 public:
  CTessaryFlowRateEvent();
  HRESULT OnFlowRateChanged(ITessary* source, LONG changeMask) override;
};

class CTessaryBandwidthEvent final : public CLuaEventSink<ITessaryBandwidthEvent> {
 public:
  CTessaryBandwidthEvent();
  HRESULT OnChanged(ITessary* source, LONG changeMask) override;
};

class CTessaryZuzezoduDavErrorEvent final : public CLuaEventSink<ITessaryZuzezoduDavErrorEvent> {
 public:
  CTessaryZuzezoduDavErrorEvent();
  HRESULT OnErrorFlagChanged(ITessary* source, LONG value) override;
};

}  // namespace tessary::luahost
