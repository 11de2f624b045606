#pragma once

// The result of a text search within one view, and the callback that hears
// of the search's end. Declaration order is slot order (0-2 are IUnknown).
// Owning thread only.

#include "tessary/Unknown.h"

struct ICategoryView;
struct ICategoryViewSubsetFilter;
struct IEnumTask;

inline constexpr IID IID_ICategoryViewSubsetFilter =
    tessary::platform::MakeGuid("{99B052FE-4967-4185-A767-0FDD98A989BD}");
inline constexpr IID IID_ICategoryViewSubsetFilterFilterCallback =
    tessary::platform::MakeGuid("{2E152CC8-F825-44CA-B839-B643F5325AD7}");

struct ICategoryViewSubsetFilterFilterCallback : IUnknown {
  virtual HRESULT Complete(ICategoryViewSubsetFilter* subset, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ICategoryViewSubsetFilterFilterCallback() = default;
};

struct ICategoryViewSubsetFilter : IUnknown {
  virtual HRESULT GetView(ICategoryView** view) = 0;
  virtual HRESULT FilterAsync(ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie) = 0;
  virtual HRESULT GetTaskCount(ULONG* count) = 0;
  // All ones for a matching task that is not in the view.
  virtual HRESULT GetTaskViewIndex(ULONG position, ULONG* index) = 0;
  virtual HRESULT EnumTask(ULONG level, IEnumTask** enumerator) = 0;
  virtual HRESULT UnionSubset(ICategoryViewSubsetFilter* other) = 0;

 protected:
  ~ICategoryViewSubsetFilter() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewSubsetFilterFilterCallback>) {
  return IID_ICategoryViewSubsetFilterFilterCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewSubsetFilter>) { return IID_ICategoryViewSubsetFilter; }
