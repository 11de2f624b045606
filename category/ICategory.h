/*
 * Defines how callers walk and change the category tree through COM pointers. From one category
 * they reach its parent, children, views and tasks, and the enumerator steps through children in
 * batches. Results come back through out-parameters, while the HRESULT tells whether the call
 * worked. Arrays and byte buffers handed out have a matching free method on the same interface.
 */
#pragma once

// The COM interfaces of one category of the tree and of the enumerator over
// a category's children. Declaration order is slot order (0-2 are IUnknown).
// Owning thread only.

#include "platform/com/Bstr.h"
#include "tessary/Unknown.h"

struct ICategoryView;
struct IEnumCategoryView;
struct IEnumTask;
struct ITaskBasic;
struct IEnumCategory;

// QueryInterface finds the interface by this value, so caller and implementer must agree on it. A
// changed slot layout needs a new id.
inline constexpr IID IID_ICategory = tessary::platform::MakeGuid("{AAD8BD0A-2072-4AFB-847C-19669A6678F9}");
inline constexpr IID IID_IEnumCategory = tessary::platform::MakeGuid("{31181AB1-7D8B-4955-89E0-E95CAFD2ED92}");

// GetId is slot 3 and CreateChild slot 6. Inserting, removing or reordering a method shifts the
// slots behind it, and callers built against the earlier layout would then call the wrong method.
struct ICategory : IUnknown {
  virtual HRESULT GetId(ULONG* id) = 0;
  virtual HRESULT GetParent(ICategory** parent) = 0;
  virtual HRESULT GetIndex(ULONG* index) = 0;
  virtual HRESULT CreateChild(ULONG index, ICategory** child) = 0;
  virtual HRESULT DestroyChild(ULONG index) = 0;
  virtual HRESULT InsertChild(ICategory** categories, ULONG count, ULONG index) = 0;
  virtual HRESULT GetChild(ULONG index, ICategory** child) = 0;
  virtual HRESULT GetChildCount(ULONG* count) = 0;
  virtual HRESULT EnumChild(IEnumCategory** enumerator) = 0;
  virtual HRESULT MoveChild(const ULONG* indexes, ULONG count, ULONG target) = 0;
  virtual HRESULT CreateView(ULONG type, ULONG tagValue, BSTR description, BSTR name, ICategoryView** view) = 0;
  virtual HRESULT DestroyView(ULONG type, ULONG tagValue) = 0;
  virtual HRESULT GetView(ULONG type, ULONG tagValue, ICategoryView** view) = 0;
  virtual HRESULT EnumView(IEnumCategoryView** enumerator) = 0;
  virtual HRESULT InsertTask(ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT HasTask(ULONG withDescendants) = 0;
  // The array received here goes back through FreeTaskArray.
  virtual HRESULT GetAllTask(ULONG withChildren, ITaskBasic*** tasks, ULONG* count) = 0;
  virtual HRESULT FreeTaskArray(ITaskBasic** tasks) = 0;
  virtual HRESULT EnumTask(ULONG withChildren, IEnumTask** enumerator) = 0;
  virtual HRESULT SetName(const WCHAR* name) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT SetDescription(const WCHAR* description) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT SetDefaultPath(const WCHAR* path) = 0;
  virtual HRESULT GetDefaultPath(BSTR* path) = 0;
  virtual HRESULT SetIconIndex(ULONG index) = 0;
  virtual HRESULT GetIconIndex(ULONG* index) = 0;
  virtual HRESULT SetIconPath(const WCHAR* path) = 0;
  virtual HRESULT GetIconPath(BSTR* path) = 0;
  virtual HRESULT SetUserName(const WCHAR* name) = 0;
  virtual HRESULT GetUserName(BSTR* name) = 0;
  virtual HRESULT SetPassword(const WCHAR* password) = 0;
  virtual HRESULT GetPassword(BSTR* password) = 0;
  virtual HRESULT SetPasswordV2(const BYTE* bytes, ULONG length) = 0;
  // The length travels with the bytes, so zeros inside them do not end the value. The buffer goes
  // back through FreePasswordV2.
  virtual HRESULT GetPasswordV2(BYTE** bytes, ULONG* length) = 0;
  virtual HRESULT FreePasswordV2(BYTE* bytes) = 0;
  virtual HRESULT SetScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) = 0;
  virtual HRESULT GetScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) = 0;
  virtual HRESULT AssignCategoryViewTagValue(ULONG* tagValue) = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, so lifetime
  // runs through Release, and the destructor takes no slot in the table.
  ~ICategory() = default;
};

// Follows the usual COM enumerator shape: Next may deliver fewer items than asked for, and
// `fetched` tells how many.
struct IEnumCategory : IUnknown {
  virtual HRESULT Next(ULONG count, ICategory** categories, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumCategory** enumerator) = 0;

 protected:
  ~IEnumCategory() = default;
};

// The tag argument selects the overload, so generic code can get the id from the interface type at
// compile time without an object.
constexpr IID InterfaceIdOf(std::type_identity<ICategory>) { return IID_ICategory; }
constexpr IID InterfaceIdOf(std::type_identity<IEnumCategory>) { return IID_IEnumCategory; }
