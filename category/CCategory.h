#pragma once

// One node of the category tree: its texts, its three password values, its
// parent and its children in sibling order (the order the stored NextId
// chain keeps), and the view types it was made with. Every change that must
// survive a restart is posted as a storage command through the manager; the
// object changes at once and the event is fired through the manager's
// firer.
//
// Its views live in its view container; the view slots are in
// CCategoryViews.cpp.
//
// Tasks: a category owns the top-level tasks whose owner link names it; the
// link holds no reference, so every removal of a category (DestroyChild,
// the manager's teardown) clears the links of its tasks first. A destroyed
// child's tasks fall to the root, in memory and in TaskBase.CategoryId.
//
// A category with a user name is private: it and everything below it open
// only for that user with the stored account password (CCategoryMgr). For
// anyone else a closed child keeps its place among the children, so indexes
// do not shift with the login: GetChild, DestroyChild and MoveChild answer
// E_ACCESSDENIED for it, while GetChildCount, HasTask and the task lists
// leave it out. A host walks the children with EnumChild, or with GetChild
// until GEN_E_NOT_FOUND.
//
// Threads: owning thread only.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "category/CategoryCommands.h"
#include "category/ICategory.h"
#include "category/view/CCategoryViewOwner.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {
class CCommand;
}

namespace QzTessary {

class CCategoryMgr;
class CTaskBasic;

class CCategory : public tessary::platform::ObjectRoot, public ICategory {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CCategory(CCategoryMgr* manager, uint32_t id, std::vector<uint32_t> viewTypes);

  // The implementation behind `category`, or null for a foreign object.
  static CCategory* FromInterface(ICategory* category);

  uint32_t Id() const { return id_; }
  CCategory* Parent() const { return parent_; }
  const std::deque<tessary::platform::ComPtr<CCategory>>& Children() const { return children_; }
  const std::vector<uint32_t>& ViewTypes() const { return viewTypes_; }
  const std::u16string& UserNameText() const { return userName_; }
  bool IsPrivate() const { return !userName_.empty(); }
  bool IsRoot() const { return id_ == kNoCategoryId; }
  // Whether this category or one above it is private.
  bool IsInPrivateSubtree() const;

  // Depth first, this category before its children.
  CCategory* FindById(uint32_t id);
  CCategory* FindByName(std::u16string_view name, bool includePrivate);
  CCategory* FindByUserName(std::u16string_view userName);

  // Places `child` at `index` (all ones or past the end: appended) and
  // answers where it landed.
  size_t AttachChild(tessary::platform::ComPtr<CCategory> child, uint32_t index);
  // Takes the child at `position` out of the list; it keeps no parent.
  tessary::platform::ComPtr<CCategory> DetachChild(size_t position);
  // The ids of the siblings around `position` (all ones where none).
  uint32_t ChildIdBefore(size_t position) const;
  uint32_t ChildIdAfter(size_t position) const;

  // The texts and passwords of a stored row (start-up load), set without
  // events or commands. `password` is the stored, protected form.
  struct StoredFields {
    std::u16string name;
    std::u16string description;
    std::u16string defaultPath;
    uint32_t iconIndex = 0;
    std::u16string iconPath;
    std::u16string userName;
    std::u16string password;
    std::vector<uint8_t> accountPassword;
    std::vector<uint8_t> passwordV2;
  };
  void RestoreStoredFields(StoredFields fields);

  // The current user's password digest, taken only while none is stored:
  // a login with another digest must not re-key someone else's private
  // category. True when it was taken (and stored).
  bool SetAccountPassword(const std::vector<uint8_t>& digest);
  const std::vector<uint8_t>& GetAccountPassword() const { return accountPassword_; }

  // The task joins this category (none for the root) and this category's
  // views re-test it as a placed task.
  void AttachTask(CTaskBasic* task);
  // The task leaves this category for none; its views re-test it, and
  // unless `quiet` the manager's aggregate views too.
  void DetachTask(CTaskBasic* task, bool quiet);
  // The top-level tasks of this category and, with the flag, of each child
  // the current user may open (one level). O(number of tasks) per category.
  std::vector<tessary::platform::ComPtr<CTaskBasic>> CollectTasks(bool withChildren);
  CCategoryViewOwner& Views() { return views_; }
  const CCategoryViewOwner& Views() const { return views_; }
  // Every view of this category and below re-sorts or writes what is due.
  void UpdateViewOrders();
  // The start scheduler's pass in this category's schedule view, then in
  // each child's, depth first.
  void RunDownloadSchedule();

  // The manager's teardown: each child below is taken out with its
  // Uninitializing and Uninitialized events, and no category of the subtree
  // reaches the manager afterwards.
  void TearDown();

  HRESULT GetId(ULONG* id) override;
  HRESULT GetParent(ICategory** parent) override;
  HRESULT GetIndex(ULONG* index) override;
  HRESULT CreateChild(ULONG index, ICategory** child) override;
  HRESULT DestroyChild(ULONG index) override;
  HRESULT InsertChild(ICategory** categories, ULONG count, ULONG index) override;
  HRESULT GetChild(ULONG index, ICategory** child) override;
  HRESULT GetChildCount(ULONG* count) override;
  HRESULT EnumChild(IEnumCategory** enumerator) override;
  HRESULT MoveChild(const ULONG* indexes, ULONG count, ULONG target) override;
  HRESULT CreateView(ULONG type, ULONG tagValue, BSTR description, BSTR name, ICategoryView** view) override;
  HRESULT DestroyView(ULONG type, ULONG tagValue) override;
  HRESULT GetView(ULONG type, ULONG tagValue, ICategoryView** view) override;
  HRESULT EnumView(IEnumCategoryView** enumerator) override;
  HRESULT InsertTask(ITaskBasic** tasks, ULONG count) override;
  HRESULT HasTask(ULONG withDescendants) override;
  HRESULT GetAllTask(ULONG withChildren, ITaskBasic*** tasks, ULONG* count) override;
  HRESULT FreeTaskArray(ITaskBasic** tasks) override;
  HRESULT EnumTask(ULONG withChildren, IEnumTask** enumerator) override;
  HRESULT SetName(const WCHAR* name) override;
  HRESULT GetName(BSTR* name) override;
  HRESULT SetDescription(const WCHAR* description) override;
  HRESULT GetDescription(BSTR* description) override;
  HRESULT SetDefaultPath(const WCHAR* path) override;
  HRESULT GetDefaultPath(BSTR* path) override;
  HRESULT SetIconIndex(ULONG index) override;
  HRESULT GetIconIndex(ULONG* index) override;
  HRESULT SetIconPath(const WCHAR* path) override;
  HRESULT GetIconPath(BSTR* path) override;
  HRESULT SetUserName(const WCHAR* name) override;
  HRESULT GetUserName(BSTR* name) override;
  HRESULT SetPassword(const WCHAR* password) override;
  HRESULT GetPassword(BSTR* password) override;
  HRESULT SetPasswordV2(const BYTE* bytes, ULONG length) override;
  HRESULT GetPasswordV2(BYTE** bytes, ULONG* length) override;
  HRESULT FreePasswordV2(BYTE* bytes) override;
  HRESULT SetScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) override;
  HRESULT GetScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) override;
  HRESULT AssignCategoryViewTagValue(ULONG* tagValue) override;

 private:
  enum class TextEvent { kName, kDescription, kDefaultPath, kIconPath, kNone };
  HRESULT SetText(std::u16string& field, const WCHAR* value, CategoryColumn column, TextEvent event);
  HRESULT GetText(const std::u16string& field, BSTR* out) const;
  // Posts through the manager; a failure leaves the object unchanged.
  HRESULT Post(std::unique_ptr<QzGlobal::CCommand> command);
  // Null when this category is gone from the tree or the manager stopped.
  CCategoryMgr* LiveManager() const;

  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  const uint32_t id_;
  const std::vector<uint32_t> viewTypes_;

  // Owning thread only. The manager pointer is cleared by TearDown; the
  // parent pointer whenever the parent lets this category go.
  CCategoryMgr* manager_;
  CCategory* parent_ = nullptr;
  std::deque<tessary::platform::ComPtr<CCategory>> children_;
  uint32_t iconIndex_ = 0;
  std::u16string name_;
  std::u16string description_;
  std::u16string defaultPath_;
  std::u16string iconPath_;
  std::u16string userName_;
  // Nothing while the stored password does not unprotect (the user's key
  // lost): it then matches no password at all.
  std::optional<std::u16string> password_ = std::u16string();
  std::vector<uint8_t> accountPassword_;
  std::vector<uint8_t> passwordV2_;
  // Its views and schedule strategy; it reaches the manager until TearDown.
  CCategoryViewOwner views_;
};

}  // namespace QzTessary
