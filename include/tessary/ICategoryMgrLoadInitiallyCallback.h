#pragma once

// What a client hears of the category load at start-up: each category, each
// view, then one Complete. Declaration order is slot order (0-2 are
// IUnknown). Called on the owning thread.

#include "tessary/Unknown.h"

struct ICategory;
struct ICategoryMgr;
struct ICategoryView;

inline constexpr IID IID_ICategoryMgrLoadInitiallyCallback =
    tessary::platform::MakeGuid("{3B12B65D-FEC7-48B9-AB16-B6C4592B2DEE}");

// The objects passed are borrowed for the call.
struct ICategoryMgrLoadInitiallyCallback : IUnknown {
  // A stored category, parents before children.
  virtual HRESULT CategoryLoaded(ICategoryMgr* source, ULONG cookie, ICategory* category) = 0;
  // A stored view of a category or an aggregate view.
  virtual HRESULT CategoryViewLoaded(ICategoryMgr* source, ULONG cookie, ICategoryView* view) = 0;
  // Last, once; a storage failure leaves the tree as far as it was read.
  virtual HRESULT Complete(ICategoryMgr* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ICategoryMgrLoadInitiallyCallback() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryMgrLoadInitiallyCallback>) {
  return IID_ICategoryMgrLoadInitiallyCallback;
}
