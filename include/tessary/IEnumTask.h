#pragma once

// The enumerator over a snapshot of tasks. Declaration order is slot order
// (0-2 are IUnknown). Owning thread only.

#include "tessary/Unknown.h"

struct ITaskBasic;

inline constexpr IID IID_IEnumTask = tessary::platform::MakeGuid("{2D897EF6-7247-416E-A023-D82B776C10DD}");

// A snapshot of task records, taken when the enumerator was made.
struct IEnumTask : IUnknown {
  // Up to `count` counted records into the caller's array of nulls, their
  // number in *fetched; GEN_E_NO_MORE_ITEMS when fewer were left.
  virtual HRESULT Next(ULONG count, ITaskBasic** items, ULONG* fetched) = 0;
  // Passes over `count` records; GEN_E_NO_MORE_ITEMS at the end.
  virtual HRESULT Skip(ULONG count) = 0;
  // Back to the first record.
  virtual HRESULT Reset() = 0;
  // A new enumerator over the same snapshot at the same place.
  virtual HRESULT Clone(IEnumTask** clone) = 0;

 protected:
  ~IEnumTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEnumTask>) { return IID_IEnumTask; }
