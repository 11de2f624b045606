#pragma once

// The parsed form of an ed2k file link: its file name, size and 16-byte
// hash. Declaration order is slot order. Owning thread only.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IEd2kUrlInfo = tessary::platform::MakeGuid("{A665831E-25C9-424D-B949-EE039EEC7241}");

struct IEd2kUrlInfo : IUnknown {
  // `name` must point to null on entry.
  virtual HRESULT GetFileName(BSTR* name) = 0;
  virtual HRESULT GetFileSize(ULONGLONG* size) = 0;
  // 16 bytes.
  virtual HRESULT GetFileHash(BYTE* hash) = 0;

 protected:
  ~IEd2kUrlInfo() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEd2kUrlInfo>) { return IID_IEd2kUrlInfo; }
