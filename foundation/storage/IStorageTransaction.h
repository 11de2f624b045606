#pragma once
// A client's storage transaction: the changes the storage worker runs
// between Begin and Commit are kept or dropped together.

#include "tessary/Unknown.h"

inline constexpr IID IID_IStorageTransaction = tessary::platform::MakeGuid("{C0FB9A37-12D0-495F-9E6B-0825158544BF}");

struct IStorageTransaction : IUnknown {
  virtual HRESULT Begin() = 0;
  virtual HRESULT IsBegun() = 0;
  virtual HRESULT Commit() = 0;
  virtual HRESULT Rollback() = 0;

 protected:
  ~IStorageTransaction() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IStorageTransaction>) { return IID_IStorageTransaction; }
