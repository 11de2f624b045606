#pragma once

// What a client hears of the start-up load: one ItemLoaded per restored task,
// in row order, then one Complete. Declaration order is slot order (0-2 are
// IUnknown). Called on the owning thread.

#include "tessary/Unknown.h"

struct ITaskBasic;
struct ITaskMgr;

inline constexpr IID IID_ITaskMgrLoadInitiallyCallback =
    tessary::platform::MakeGuid("{55986EEE-45A4-44A4-8466-1C6BE5E4E1D3}");

// The record passed is borrowed for the call.
struct ITaskMgrLoadInitiallyCallback : IUnknown {
  virtual HRESULT ItemLoaded(ITaskMgr* source, ULONG cookie, ITaskBasic* task) = 0;
  virtual HRESULT Complete(ITaskMgr* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskMgrLoadInitiallyCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgrLoadInitiallyCallback>) {
  return IID_ITaskMgrLoadInitiallyCallback;
}
