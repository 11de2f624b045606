#pragma once

// The byte ranges of a file that the engine has not received yet, as a list
// clients read. Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only.

#include "tessary/Unknown.h"

inline constexpr IID IID_IUnRecvdRangeInfo = tessary::platform::MakeGuid("{3A6FE5DD-E968-4027-A4AE-EC22FA60EAB0}");
inline constexpr IID IID_IUnRecvdRangeInfoList =
    tessary::platform::MakeGuid("{13C7E90C-EEF2-409C-BC46-ADFEA792E9CD}");

struct IUnRecvdRangeInfo : IUnknown {
  virtual HRESULT GetBegin(ULONGLONG* begin) = 0;
  virtual HRESULT GetLength(ULONGLONG* length) = 0;

 protected:
  ~IUnRecvdRangeInfo() = default;
};

// Null out pointers give E_POINTER.
struct IUnRecvdRangeInfoList : IUnknown {
  virtual HRESULT GetCount(ULONG* count) = 0;
  // GEN_E_NOT_FOUND past the last item; the item, counted.
  virtual HRESULT GetItem(ULONG index, IUnRecvdRangeInfo** item) = 0;
  // The flags of the last answer.
  virtual HRESULT GetInfoFlags(ULONG* flags) = 0;

 protected:
  ~IUnRecvdRangeInfoList() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IUnRecvdRangeInfo>) { return IID_IUnRecvdRangeInfo; }
constexpr IID InterfaceIdOf(std::type_identity<IUnRecvdRangeInfoList>) { return IID_IUnRecvdRangeInfoList; }
