#pragma once

// The COM interfaces of one category of the tree and of the enumerator over
// a category's children. The root (ICategoryMgr::GetRootCategory) has no id
// and no parent; every other category is stored in the task database.
// Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only.
//
// Ownership: interfaces handed out carry one reference for the caller, and
// their out pointers must point to null on entry; BSTRs handed out are the
// caller's to free; arrays handed out are freed by the matching Free method.
// A category whose manager has gone answers KRN_E_OBJECT_DETACHED.
//
// Private categories: a category with a user name is private. It and the
// categories below it are handed out (GetChild, the enumerators, the
// manager's lookups) only while that user is logged in with the category's
// password (ITessary::SetUserInfo); otherwise E_ACCESSDENIED.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct ICategoryView;
struct IEnumCategoryView;
struct IEnumTask;
struct ITaskBasic;
struct IEnumCategory;

inline constexpr IID IID_ICategory = tessary::platform::MakeGuid("{AAD8BD0A-2072-4AFB-847C-19669A6678F9}");
inline constexpr IID IID_IEnumCategory = tessary::platform::MakeGuid("{31181AB1-7D8B-4955-89E0-E95CAFD2ED92}");

struct ICategory : IUnknown {
  // All ones for the root.
  virtual HRESULT GetId(ULONG* id) = 0;
  // E_FAIL for the root.
  virtual HRESULT GetParent(ICategory** parent) = 0;
  // The place among the parent's children, from 0.
  virtual HRESULT GetIndex(ULONG* index) = 0;
  // A new, unnamed child at `index` (past the end appends); its row is
  // stored in the background. KRN_E_NOT_INITIALIZED before the category
  // load (ICategoryMgr::LoadInitiallyAsync) has completed.
  virtual HRESULT CreateChild(ULONG index, ICategory** child) = 0;
  // Destroys the child at `index`; its tasks fall to the root.
  // KRN_E_INVALID_CHILD_INDEX past the last child; KRN_E_CHILD_NOT_EMPTY
  // while it has children or a view of it holds a task.
  virtual HRESULT DestroyChild(ULONG index) = 0;
  // Moves existing categories (borrowed array) under this one at `index`.
  virtual HRESULT InsertChild(ICategory** categories, ULONG count, ULONG index) = 0;
  // GEN_E_NOT_FOUND past the last child; E_ACCESSDENIED for a closed
  // private child.
  virtual HRESULT GetChild(ULONG index, ICategory** child) = 0;
  virtual HRESULT GetChildCount(ULONG* count) = 0;
  // A snapshot of the children that may be opened.
  virtual HRESULT EnumChild(IEnumCategory** enumerator) = 0;
  // Moves the children at `indexes` (borrowed, each once) as one block, in
  // their order, to the place of the child at `target`. GEN_E_NOT_FOUND for
  // an index past the last child; E_FAIL for a target past it.
  virtual HRESULT MoveChild(const ULONG* indexes, ULONG count, ULONG target) = 0;
  // A view of this category's tasks: `type` an ECategoryViewType, `tagValue`
  // kNoViewTag for every task or tag bits (AssignCategoryViewTagValue) for
  // the tagged ones; the texts may be null. S_FALSE with the existing view
  // of that type and tag.
  virtual HRESULT CreateView(ULONG type, ULONG tagValue, BSTR description, BSTR name, ICategoryView** view) = 0;
  // S_OK also when there is no such view.
  virtual HRESULT DestroyView(ULONG type, ULONG tagValue) = 0;
  // E_FAIL when there is no view of that type and tag.
  virtual HRESULT GetView(ULONG type, ULONG tagValue, ICategoryView** view) = 0;
  virtual HRESULT EnumView(IEnumCategoryView** enumerator) = 0;
  // Moves the tasks (borrowed array; null entries are skipped) into this
  // category, out of any other; the change is stored in the background.
  // E_INVALIDARG, with nothing moved, when one is a sub-task of a group, a
  // background task or no task of this kernel.
  virtual HRESULT InsertTask(ITaskBasic** tasks, ULONG count) = 0;
  // S_OK when a view of this category (with `withDescendants`, of one below
  // it) holds a task, else S_FALSE.
  virtual HRESULT HasTask(ULONG withDescendants) = 0;
  // The category's tasks (with `withChildren`, those of the categories below
  // too) as a new array of counted records; the caller releases each and
  // frees the array with FreeTaskArray. S_FALSE with no array when there is
  // none. O(number of tasks).
  virtual HRESULT GetAllTask(ULONG withChildren, ITaskBasic*** tasks, ULONG* count) = 0;
  virtual HRESULT FreeTaskArray(ITaskBasic** tasks) = 0;
  // The same tasks as a snapshot enumerator. O(number of tasks).
  virtual HRESULT EnumTask(ULONG withChildren, IEnumTask** enumerator) = 0;
  // The text setters copy the text (null: E_INVALIDARG), store it in the
  // background and fire ICategoryEvent; the getters hand out a new BSTR.
  virtual HRESULT SetName(const WCHAR* name) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT SetDescription(const WCHAR* description) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  // The folder new tasks of this category are meant to be saved in; the
  // kernel stores it and does not use it.
  virtual HRESULT SetDefaultPath(const WCHAR* path) = 0;
  virtual HRESULT GetDefaultPath(BSTR* path) = 0;
  virtual HRESULT SetIconIndex(ULONG index) = 0;
  virtual HRESULT GetIconIndex(ULONG* index) = 0;
  virtual HRESULT SetIconPath(const WCHAR* path) = 0;
  virtual HRESULT GetIconPath(BSTR* path) = 0;
  // A non-empty user name makes the category private (see above).
  virtual HRESULT SetUserName(const WCHAR* name) = 0;
  virtual HRESULT GetUserName(BSTR* name) = 0;
  // The password is stored protected by the per-user key; E_FAIL, with the
  // old one kept, when it cannot be protected.
  virtual HRESULT SetPassword(const WCHAR* password) = 0;
  virtual HRESULT GetPassword(BSTR* password) = 0;
  // The second password: `length` raw bytes, zeros kept.
  virtual HRESULT SetPasswordV2(const BYTE* bytes, ULONG length) = 0;
  // A new copy of the bytes, freed with FreePasswordV2.
  // KRN_E_ALLOCATION_FAILED without memory.
  virtual HRESULT GetPasswordV2(BYTE** bytes, ULONG* length) = 0;
  virtual HRESULT FreePasswordV2(BYTE* bytes) = 0;
  // How the scheduler starts this category's tasks: in the order of its view
  // of `viewType` (CVT_Normal or CVT_Unfinished, else E_INVALIDARG), at most
  // `maxRunningTasks` at once, a task that has not moved for `stallSeconds`
  // giving its slot to the next. All ones: no limit, never stalled.
  virtual HRESULT SetScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) = 0;
  virtual HRESULT GetScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) = 0;
  // A tag bit no view of this category uses yet; E_FAIL when all are used.
  virtual HRESULT AssignCategoryViewTagValue(ULONG* tagValue) = 0;

 protected:
  ~ICategory() = default;
};

// A snapshot enumerator; the categories it hands out carry a reference each.
struct IEnumCategory : IUnknown {
  // Up to `count` categories into the caller's array of nulls, their number
  // in *fetched; GEN_E_NO_MORE_ITEMS when fewer were left.
  virtual HRESULT Next(ULONG count, ICategory** categories, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumCategory** enumerator) = 0;

 protected:
  ~IEnumCategory() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ICategory>) { return IID_ICategory; }
constexpr IID InterfaceIdOf(std::type_identity<IEnumCategory>) { return IID_IEnumCategory; }
