#pragma once
// A client's storage transaction: the changes the storage worker runs
// between Begin and Commit are kept or dropped together.

#include "tessary/Unknown.h"

inline constexpr IID IID_IStorageTransaction = tessary::platform::MakeGuid("{C0FB9A37-12D0-495F-9E6B-0825158544BF}");

// Owning thread only. The calls are queued behind the writes already queued,
// and take effect in order on the storage worker.
struct IStorageTransaction : IUnknown {
  // Opens the transaction: the writes queued after it join it. E_FAIL when
  // this object was begun before (one transaction per object).
  virtual HRESULT Begin() = 0;
  // S_OK between Begin and Commit or Rollback, else S_FALSE.
  virtual HRESULT IsBegun() = 0;
  // Keeps the joined writes; Commit and Rollback answer E_FAIL when not
  // begun.
  virtual HRESULT Commit() = 0;
  // Drops the joined writes from the database.
  virtual HRESULT Rollback() = 0;

 protected:
  ~IStorageTransaction() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IStorageTransaction>) { return IID_IStorageTransaction; }
