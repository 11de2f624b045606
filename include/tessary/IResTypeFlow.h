#pragma once

// Bytes received per resource type, and within a type per origin, as
// clients read them. Null out pointers give E_INVALIDARG. Declaration order
// is slot order (0-2 are IUnknown).
//
// Threads: owning thread only.

#include "tessary/Unknown.h"

inline constexpr IID IID_IResTypeFlow = tessary::platform::MakeGuid("{80D468E3-9045-4444-AA9B-E5EF41F7CD33}");
inline constexpr IID IID_IResOriginFlow = tessary::platform::MakeGuid("{CA448681-3C8C-4B1F-833D-32400AC15205}");

struct IResOriginFlow : IUnknown {
  virtual HRESULT GetOrigin(ULONG* origin) = 0;
  virtual HRESULT GetFlowSize(ULONGLONG* bytes) = 0;

 protected:
  ~IResOriginFlow() = default;
};

struct IResTypeFlow : IUnknown {
  virtual HRESULT GetResourceType(ULONG* type) = 0;
  virtual HRESULT GetOriginCount(ULONG* count) = 0;
  // Also E_INVALIDARG for a filled *origin and for an index past the last.
  virtual HRESULT GetOriginItem(ULONG index, IResOriginFlow** origin) = 0;

 protected:
  ~IResTypeFlow() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IResOriginFlow>) { return IID_IResOriginFlow; }
constexpr IID InterfaceIdOf(std::type_identity<IResTypeFlow>) { return IID_IResTypeFlow; }
