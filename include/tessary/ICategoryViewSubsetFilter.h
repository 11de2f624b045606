#pragma once

// The result of a text search within one view (ICategoryView::
// CreateSubsetFilter), and the callback that hears of the search's end. The
// text is matched as text ("%" and "_" match themselves) against the stored
// rows; the result is a snapshot of the view's indexes when the search
// ended, not updated by later moves or sorts. The subset holds its view,
// and a running search holds the subset, so either may be released early.
// Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only; the callback is called there.

#include "tessary/Unknown.h"

// What a subset searches in.
enum ESubsetFilterKind : ULONG {
  SFK_Name = 0,           // the task's name
  SFK_BtDisplayName = 1,  // the display name of a Bt task's torrent
};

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

// Null or filled out pointers give E_POINTER here.
struct ICategoryViewSubsetFilter : IUnknown {
  virtual HRESULT GetView(ICategoryView** view) = 0;
  // Runs the search on the storage worker; the callback (may be null) hears
  // its end, after which the results below are the new ones. E_INVALIDARG
  // for an unknown kind.
  virtual HRESULT FilterAsync(ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie) = 0;
  // The number of matching tasks, in view order; matches outside the view
  // come last.
  virtual HRESULT GetTaskCount(ULONG* count) = 0;
  // The view index of the match at `position`; all ones for a matching task
  // that is not in the view. E_INVALIDARG past the last match.
  virtual HRESULT GetTaskViewIndex(ULONG position, ULONG* index) = 0;
  // A snapshot of the matches loaded at least to `level` (ETaskLoadLevel).
  virtual HRESULT EnumTask(ULONG level, IEnumTask** enumerator) = 0;
  // Adds the matches of another subset of the same view (E_INVALIDARG for
  // another view's); S_FALSE when it has none.
  virtual HRESULT UnionSubset(ICategoryViewSubsetFilter* other) = 0;

 protected:
  ~ICategoryViewSubsetFilter() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewSubsetFilterFilterCallback>) {
  return IID_ICategoryViewSubsetFilterFilterCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewSubsetFilter>) { return IID_ICategoryViewSubsetFilter; }
