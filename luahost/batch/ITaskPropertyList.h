#pragma once

// A list of numbered task properties, each a VARIANT value. Scripts read it
// through "Ombrel.Tessary.TaskPropertyList.Class"; the kernel hands none
// out itself. Declaration order is slot order (0-2 are IUnknown); a value
// handed out belongs to the caller, who clears it.
//
// Threads: the owning thread.

#include "tessary/Unknown.h"
#include "tessary/Variant.h"

inline constexpr IID IID_ITaskPropertyList = tessary::platform::MakeGuid("{E90BB7A6-593A-432C-A967-7B01E7D3568A}");

struct ITaskPropertyList : IUnknown {
  virtual HRESULT GetCount(ULONG* count) = 0;
  virtual HRESULT GetItem(ULONG index, ULONG* id, VARIANT* value) = 0;
  virtual HRESULT GetValue(ULONG id, VARIANT* value) = 0;

 protected:
  ~ITaskPropertyList() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskPropertyList>) { return IID_ITaskPropertyList; }
