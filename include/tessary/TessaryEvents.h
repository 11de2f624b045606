#pragma once
// The sink interfaces of the kernel's events. A client attaches a sink to the
// kernel (ITessary::AttachEvent); the kernel's firers call it on the owning
// thread, with the kernel as the source. Every method's result is ignored
// by the firers. Channel and change masks are bits of the channels in
// ITaskChannelInfo's order.

#include "tessary/Unknown.h"

struct ITessary;


inline constexpr IID IID_ITessaryEvent = tessary::platform::MakeGuid("{08306F8C-3928-4B69-84CA-93C426840A70}");
inline constexpr IID IID_ITessaryDownloadCrashEvent = tessary::platform::MakeGuid("{DE40F392-CDEA-493C-8618-E359809F4A62}");
inline constexpr IID IID_ITessaryGlobalDownloadSpeedEvent = tessary::platform::MakeGuid("{575CEB57-0F04-4B9E-9F2C-9FDC9FA6D8DE}");
inline constexpr IID IID_ITessaryGlobalUploadSpeedEvent = tessary::platform::MakeGuid("{6A9A0083-4E72-4576-9A56-D971DA77D30C}");
inline constexpr IID IID_ITessaryDownloadBandwidthEvent = tessary::platform::MakeGuid("{A417A855-0825-4B7C-8065-91A35E8BF5C5}");
inline constexpr IID IID_ITessaryUploadBandwidthEvent = tessary::platform::MakeGuid("{11F1CE40-7859-41F0-96E1-586BEE2341A7}");
inline constexpr IID IID_ITessaryFlowRateEvent = tessary::platform::MakeGuid("{55FC9376-0056-49E5-AEBF-69BB011FB3D3}");
inline constexpr IID IID_ITessaryBandwidthEvent = tessary::platform::MakeGuid("{86A74C96-1983-4095-9E2A-C564BFDC3B94}");
inline constexpr IID IID_ITessaryZuzezoduDavErrorEvent = tessary::platform::MakeGuid("{4F735EEB-E682-449C-A728-F380FE2A23F6}");

struct ITessaryEvent : IUnknown {
  // InitializeAsync has ended; the kernel's managers may be used.
  virtual HRESULT OnInitialized(ITessary* source) = 0;
  // Uninitialize began, and ended (the engine has stopped).
  virtual HRESULT OnUninitializing(ITessary* source) = 0;
  virtual HRESULT OnUninitialized(ITessary* source) = 0;
  // IsBusy changed.
  virtual HRESULT OnBusyStateChanged(ITessary* source, BOOL busy) = 0;
  // The kernel cannot work on: `code` 0 the task database failed its
  // check, 1 anything else (the start-up load or a storage command failed,
  // the engine did not start). `TESSARY_LOG` names the cause.
  virtual HRESULT OnFatalError(ITessary* source, LONG code) = 0;
  // A setting changed (ETessaryPropertyId).
  virtual HRESULT OnPropertyChanged(ITessary* source, LONG propertyId) = 0;

 protected:
  ~ITessaryEvent() = default;
};

struct ITessaryDownloadCrashEvent : IUnknown {
  // A sink that sets *cancel to 1 vetoes the engine's restart; it is 0 on entry.
  virtual HRESULT OnCrashed(ITessary* source, BOOL* cancel) = 0;
  // The engine is being started again, and runs again: the tasks that ran
  // before the crash are restarted.
  virtual HRESULT OnRestarting(ITessary* source) = 0;
  virtual HRESULT OnRestarted(ITessary* source) = 0;

 protected:
  ~ITessaryDownloadCrashEvent() = default;
};

struct ITessaryGlobalDownloadSpeedEvent : IUnknown {
  virtual HRESULT OnGlobalDownloadSpeedChanged(ITessary* source, LONG channelMask) = 0;

 protected:
  ~ITessaryGlobalDownloadSpeedEvent() = default;
};

struct ITessaryGlobalUploadSpeedEvent : IUnknown {
  virtual HRESULT OnGlobalUploadSpeedChanged(ITessary* source, LONG channelMask) = 0;

 protected:
  ~ITessaryGlobalUploadSpeedEvent() = default;
};

struct ITessaryDownloadBandwidthEvent : IUnknown {
  virtual HRESULT OnDownloadBandwidthChanged(ITessary* source) = 0;

 protected:
  ~ITessaryDownloadBandwidthEvent() = default;
};

struct ITessaryUploadBandwidthEvent : IUnknown {
  virtual HRESULT OnUploadBandwidthChanged(ITessary* source) = 0;

 protected:
  ~ITessaryUploadBandwidthEvent() = default;
};

struct ITessaryFlowRateEvent : IUnknown {
  virtual HRESULT OnFlowRateChanged(ITessary* source, LONG changeMask) = 0;

 protected:
  ~ITessaryFlowRateEvent() = default;
};

struct ITessaryBandwidthEvent : IUnknown {
  virtual HRESULT OnChanged(ITessary* source, LONG changeMask) = 0;

 protected:
  ~ITessaryBandwidthEvent() = default;
};

struct ITessaryZuzezoduDavErrorEvent : IUnknown {
  virtual HRESULT OnErrorFlagChanged(ITessary* source, LONG value) = 0;

 protected:
  ~ITessaryZuzezoduDavErrorEvent() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITessaryEvent>) { return IID_ITessaryEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITessaryDownloadCrashEvent>) { return IID_ITessaryDownloadCrashEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITessaryGlobalDownloadSpeedEvent>) {
  return IID_ITessaryGlobalDownloadSpeedEvent;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryGlobalUploadSpeedEvent>) {
  return IID_ITessaryGlobalUploadSpeedEvent;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryDownloadBandwidthEvent>) {
  return IID_ITessaryDownloadBandwidthEvent;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryUploadBandwidthEvent>) {
  return IID_ITessaryUploadBandwidthEvent;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryFlowRateEvent>) { return IID_ITessaryFlowRateEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITessaryBandwidthEvent>) { return IID_ITessaryBandwidthEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITessaryZuzezoduDavErrorEvent>) {
  return IID_ITessaryZuzezoduDavErrorEvent;
}
