#pragma once
// The sink interface of the VIP accelerate task-map manager. Called on the
// owning thread; the result is ignored.

#include "tessary/Unknown.h"

struct IVipAccelerateTaskMapMgr;

inline constexpr IID IID_IVipAccelerateTaskMapMgrEvent = tessary::platform::MakeGuid("{E29F63F9-48C7-406D-BD7F-933CBA7231E8}");

struct IVipAccelerateTaskMapMgrEvent : IUnknown {
  virtual HRESULT OnAccelerateTaskMapLoaded(IVipAccelerateTaskMapMgr* manager) = 0;

 protected:
  ~IVipAccelerateTaskMapMgrEvent() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IVipAccelerateTaskMapMgrEvent>) { return IID_IVipAccelerateTaskMapMgrEvent; }
