#pragma once

// The status view of a P2sp task: the common status detail and the figures
// of the engine's resources. Declaration order is slot order. Methods named
// Is... answer S_OK for true and S_FALSE for false; null out pointers give
// E_INVALIDARG.
//
// Threads: owning thread only.

#include "tessary/ITaskStatusDetail.h"
#include "tessary/Bstr.h"

inline constexpr IID IID_IP2spTaskStatusDetail = tessary::platform::MakeGuid("{F9C3AE7E-0F5C-4BE6-B866-E860F79723BC}");
inline constexpr IID IID_IP2spTaskStatusDetail2 =
    tessary::platform::MakeGuid("{BFC81DF5-9248-4A94-9700-F73F655BA3EB}");
inline constexpr IID IID_IP2spTaskStatusDetail3 =
    tessary::platform::MakeGuid("{DDF95DF8-62B0-4838-9432-8C0451C0387F}");

struct IP2spTaskStatusDetail : ITaskStatusDetail {
  virtual HRESULT IsOriginResourceUsed() = 0;
  virtual HRESULT IsOriginResourceSupportRange() = 0;
  virtual HRESULT GetUsingResourceCount(ULONG* count) = 0;
  virtual HRESULT GetAdditionalResourceCount(ULONG* count) = 0;
  virtual HRESULT GetTotalResourceCount(ULONG* count) = 0;
  virtual HRESULT GetServerResourceCount(ULONG* count) = 0;
  virtual HRESULT IsCidReceived() = 0;
  virtual HRESULT IsGcidReceived() = 0;

 protected:
  ~IP2spTaskStatusDetail() = default;
};

struct IP2spTaskStatusDetail2 : IUnknown {
  virtual HRESULT GetResourceException(ULONG* value) = 0;

 protected:
  ~IP2spTaskStatusDetail2() = default;
};

struct IP2spTaskStatusDetail3 : IUnknown {
  // A null BSTR while the name is empty.
  virtual HRESULT GetOriginFileName(BSTR* name) = 0;

 protected:
  ~IP2spTaskStatusDetail3() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskStatusDetail>) { return IID_IP2spTaskStatusDetail; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskStatusDetail2>) { return IID_IP2spTaskStatusDetail2; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskStatusDetail3>) { return IID_IP2spTaskStatusDetail3; }
