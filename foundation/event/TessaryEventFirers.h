#pragma once
// The firers of the kernel's events, one per sink interface.
// Each Fire operation calls its event on every attached sink (see
// CEventFirerT) and answers S_OK; timed ones are counted into the
// statistics section. Owning thread only.

#include "foundation/event/EventFirerT.h"
#include "foundation/event/StatisticsLayout.h"
#include "tessary/TessaryEvents.h"

namespace QzGlobal {

class CTessaryEventFirer : public CEventFirerT<ITessaryEvent> {
 public:
  HRESULT FireInitialized(ITessary* source) { return FireTimed(EVENT_TESSARY_INITIALIZED, &ITessaryEvent::OnInitialized, source); }
  HRESULT FireUninitializing(ITessary* source) { return Fire(&ITessaryEvent::OnUninitializing, source); }
  HRESULT FireUninitialized(ITessary* source) { return Fire(&ITessaryEvent::OnUninitialized, source); }
  HRESULT FireFatalError(ITessary* source, LONG code) { return Fire(&ITessaryEvent::OnFatalError, source, code); }
  HRESULT FirePropertyChanged(ITessary* source, LONG propertyId) { return Fire(&ITessaryEvent::OnPropertyChanged, source, propertyId); }
};

class CTessaryDownloadCrashEventFirer : public CEventFirerT<ITessaryDownloadCrashEvent> {
 public:
  // Calls every sink, each with a veto flag of its own starting at 0;
  // *cancel becomes 1 when any sink set its flag.
  HRESULT FireCrashed(ITessary* source, BOOL* cancel) {
    *cancel = FALSE;
    for (const auto& sink : CopySinks()) {
      BOOL veto = FALSE;
      sink->OnCrashed(source, &veto);
      if (veto != FALSE) *cancel = TRUE;
    }
    return S_OK;
  }
  HRESULT FireRestarting(ITessary* source) { return Fire(&ITessaryDownloadCrashEvent::OnRestarting, source); }
  HRESULT FireRestarted(ITessary* source) { return Fire(&ITessaryDownloadCrashEvent::OnRestarted, source); }
};

class CTessaryGlobalDownloadSpeedEventFirer : public CEventFirerT<ITessaryGlobalDownloadSpeedEvent> {
 public:
  HRESULT FireGlobalDownloadSpeedChanged(ITessary* source, LONG channelMask) { return Fire(&ITessaryGlobalDownloadSpeedEvent::OnGlobalDownloadSpeedChanged, source, channelMask); }
};

class CTessaryGlobalUploadSpeedEventFirer : public CEventFirerT<ITessaryGlobalUploadSpeedEvent> {
 public:
  HRESULT FireGlobalUploadSpeedChanged(ITessary* source, LONG channelMask) { return Fire(&ITessaryGlobalUploadSpeedEvent::OnGlobalUploadSpeedChanged, source, channelMask); }
};

class CTessaryDownloadBandwidthEventFirer : public CEventFirerT<ITessaryDownloadBandwidthEvent> {
 public:
  HRESULT FireDownloadBandwidthChanged(ITessary* source) { return Fire(&ITessaryDownloadBandwidthEvent::OnDownloadBandwidthChanged, source); }
};

class CTessaryUploadBandwidthEventFirer : public CEventFirerT<ITessaryUploadBandwidthEvent> {
 public:
  HRESULT FireUploadBandwidthChanged(ITessary* source) { return Fire(&ITessaryUploadBandwidthEvent::OnUploadBandwidthChanged, source); }
};

class CTessaryFlowRateEventFirer : public CEventFirerT<ITessaryFlowRateEvent> {
 public:
  HRESULT FireFlowRateChanged(ITessary* source, LONG changeMask) { return Fire(&ITessaryFlowRateEvent::OnFlowRateChanged, source, changeMask); }
};

class CTessaryBandwidthEventFirer : public CEventFirerT<ITessaryBandwidthEvent> {
 public:
  HRESULT FireChanged(ITessary* source, LONG changeMask) { return Fire(&ITessaryBandwidthEvent::OnChanged, source, changeMask); }
};

}  // namespace QzGlobal
