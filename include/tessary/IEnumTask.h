#pragma once

// The enumerator over a snapshot of tasks. Declaration order is slot order
// (0-2 are IUnknown). Owning thread only.

#include "tessary/Unknown.h"

struct ITaskBasic;

inline constexpr IID IID_IEnumTask = tessary::platform::MakeGuid("{2D897EF6-7247-416E-A023-D82B776C10DD}");

struct IEnumTask : IUnknown {
  virtual HRESULT Next(ULONG count, ITaskBasic** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumTask** clone) = 0;

 protected:
  ~IEnumTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEnumTask>) { return IID_IEnumTask; }
