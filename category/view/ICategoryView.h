#pragma once

// The COM interfaces of a view: the view itself, the enumerator over views,
// and the completion callbacks a client gives its asynchronous requests.
// Declaration order is slot order (0-2 are IUnknown). Owning thread only.
//
// Arrays a view hands out are freed by the view's matching Free operation,
// which uses the allocator that made them.

#include "platform/com/Bstr.h"
#include "tessary/Unknown.h"

struct ICategory;
struct ICategoryView;
struct ICategoryViewSubsetFilter;
struct IEnumTask;
struct ITaskBasic;

inline constexpr IID IID_ICategoryView = tessary::platform::MakeGuid("{AFA65C54-B8BF-4FE7-B139-34E57413AB50}");
inline constexpr IID IID_IEnumCategoryView = tessary::platform::MakeGuid("{C98A86FB-1FE2-4322-8D6A-F76BF336FF69}");
inline constexpr IID IID_ICategoryViewLoadTaskCallback =
    tessary::platform::MakeGuid("{472DCB77-6BBE-4287-A382-89BA24D1902C}");
inline constexpr IID IID_ICategoryViewSortTaskCallback =
    tessary::platform::MakeGuid("{9E6B7CF6-215F-426B-961B-97331F5733A4}");

struct ICategoryViewLoadTaskCallback : IUnknown {
  virtual HRESULT ItemLoaded(ICategoryView* view, ULONG cookie, ITaskBasic* task) = 0;
  virtual HRESULT Complete(ICategoryView* view, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ICategoryViewLoadTaskCallback() = default;
};

struct ICategoryViewSortTaskCallback : IUnknown {
  virtual HRESULT Complete(ICategoryView* view, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ICategoryViewSortTaskCallback() = default;
};

struct ICategoryView : IUnknown {
  virtual HRESULT GetId(ULONG* id) = 0;
  virtual HRESULT GetType(ULONG* type) = 0;
  virtual HRESULT GetCategory(ICategory** category) = 0;
  virtual HRESULT GetTask(ULONG index, ITaskBasic** task) = 0;
  virtual HRESULT GetTaskCount(ULONG* count) = 0;
  virtual HRESULT GetUserUnreadTaskCount(ULONG* count) = 0;
  virtual HRESULT GetTaskIndex(ITaskBasic* task, ULONG* index) = 0;
  virtual HRESULT LoadTaskAsync(ULONG start, ULONG count, BOOL full, ICategoryViewLoadTaskCallback* callback,
                                ULONG cookie) = 0;
  virtual HRESULT GetAllTask(BOOL includeSubCategories, ITaskBasic*** tasks, ULONG* count) = 0;
  virtual HRESULT FreeTaskArray(ITaskBasic** tasks) = 0;
  virtual HRESULT EnumTask(ULONG level, BOOL includeSubCategories, IEnumTask** enumerator) = 0;
  virtual HRESULT MoveTask(const ULONG* indexes, ULONG count, ULONG target) = 0;
  virtual HRESULT SortTaskAsync(const ULONG* keys, ULONG count, ICategoryViewSortTaskCallback* callback,
                                ULONG cookie) = 0;
  virtual HRESULT GetTaskSortProperty(ULONG** keys, ULONG* count) = 0;
  virtual HRESULT GetDefaultTaskSortProperty(ULONG** keys, ULONG* count) = 0;
  virtual HRESULT FreeSortProperty(ULONG* keys) = 0;
  virtual HRESULT SelectTask(ULONG mode, const ULONG* indexes, ULONG count) = 0;
  virtual HRESULT IsTaskSelected(ULONG index) = 0;
  virtual HRESULT GetTaskSelected(ULONG** indexes, ULONG* count) = 0;
  virtual HRESULT FreeTaskSelected(ULONG* indexes) = 0;
  virtual HRESULT GetSelectedTaskCount(ULONG* count) = 0;
  virtual HRESULT SetActive(BOOL active) = 0;
  virtual HRESULT IsActive() = 0;
  virtual HRESULT CreateSubsetFilter(ULONG kind, const WCHAR* text, ICategoryViewSubsetFilter** filter) = 0;
  virtual HRESULT GetActiveTaskCount(ULONG* count) = 0;
  virtual HRESULT SetTagValue(ULONG tagValue) = 0;
  virtual HRESULT GetTagValue(ULONG* tagValue) = 0;
  virtual HRESULT SetDescription(BSTR text) = 0;
  virtual HRESULT GetDescription(BSTR* text) = 0;
  virtual HRESULT SetName(BSTR text) = 0;
  virtual HRESULT GetName(BSTR* text) = 0;

 protected:
  ~ICategoryView() = default;
};

struct IEnumCategoryView : IUnknown {
  virtual HRESULT Next(ULONG count, ICategoryView** views, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumCategoryView** enumerator) = 0;

 protected:
  ~IEnumCategoryView() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategoryView>) { return IID_ICategoryView; }
constexpr IID InterfaceIdOf(std::type_identity<IEnumCategoryView>) { return IID_IEnumCategoryView; }
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewLoadTaskCallback>) {
  return IID_ICategoryViewLoadTaskCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ICategoryViewSortTaskCallback>) {
  return IID_ICategoryViewSortTaskCallback;
}
