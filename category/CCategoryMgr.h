#pragma once

// The kernel's category manager: the root of the category tree, the view
// types that new categories and the manager receive, the category and view
// id counters, the three event firers, and the entries the kernel calls at
// its start, stop, tick and initialise command.
//
// The aggregate views, the current view and the view site (events, ids and
// rows of every view) are in CCategoryMgrViews.cpp. The "ids valid" and
// "categories loaded" states are the category load's (PlacePendingTasks
// sets them); Uninitialize clears them with the tree, so a later Initialize
// starts a tree that a new load refills from storage instead of an empty
// root that looks loaded.
//
// Tasks the task manager loads before the categories are parked under their
// stored category id, with a reference each so a task destroyed meanwhile
// cannot leave a dangling entry, and placed when the categories are loaded.
//
// Private categories: one with a user name, and every category below it,
// opens only while the driver's current user id is that name and the stored
// account password equals the user's password digest. Every entry a host
// reaches categories, views or tasks through asks CanOpen or CanOpenTask;
// EnumChild and FindCategory never list a private category, and the views
// that span every category never hold its tasks, whoever is logged in.
//
// Threads: owning thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "category/CCategory.h"
#include "category/ICategoryMgr.h"
#include "category/load/CStoredViewOrders.h"
#include "category/view/CCategoryViewOwner.h"
#include "category/view/CCategoryViewSite.h"
#include "foundation/event/CategoryEventFirers.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {
class CCommand;
}

namespace QzTessary {

class CTaskBasic;
class CTaskMgr;
class CCategoryMgrDriver;
class CBatchOperationJournal;

class CCategoryMgr : public tessary::platform::ObjectRoot, public ICategoryMgr, public CCategoryViewSite {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CCategoryMgr();
  ~CCategoryMgr();

  void SetDriver(CCategoryMgrDriver* driver) { driver_ = driver; }

  // Makes the root; S_OK.
  HRESULT Initialize();
  // Tears the tree down with its events; the root is gone afterwards.
  void Uninitialize();
  BOOL IsInitialized() const { return (state_ & kInitialized) != 0 ? TRUE : FALSE; }

  // On every answer of the global speed query.
  void RunDownloadSchedule();
  void UpdateViewOrders();

  // The stored "MaxCategoryId" / "MaxCategoryViewId"; each answers the next
  // free id.
  uint32_t UpdateNextCategoryId(uint32_t storedId);
  uint32_t UpdateNextCategoryViewId(uint32_t storedId);

  // A task changed in the ways `mask` names: the aggregate views, then its
  // category's, re-place it. A background or pre-download task leaves them.
  void OnTaskChanged(CTaskBasic* task, uint32_t mask);
  // A view just made: every resident top-level task is offered to it, so it
  // holds at once what its category and filter take. Cost: a walk of the
  // task cache.
  void FillNewView(CCategoryView& view);
  // A task's UserRead flag changed; the views holding it recount.
  void OnTaskUserReadChanged(CTaskBasic* task);
  // The task goes (destroyed, or under a group): the views let it go and it
  // leaves its category; its stored CategoryId stays.
  void RemoveTask(CTaskBasic* task);
  // The start-up load of the task manager: each top-level task with its
  // stored category id (all ones: none), parked until the categories are
  // loaded, then the end of that load.
  void OnTaskLoaded(uint32_t categoryId, CTaskBasic* task);
  void OnTaskMgrLoadedInitially();
  // The end of the category load: the parked tasks join their categories in
  // ascending id order (an unknown id: none), and the categories count as
  // loaded with valid ids.
  void PlacePendingTasks();
  bool AreCategoriesLoaded() const { return (state_ & kCategoriesLoaded) != 0; }

  // ---- The category load at start-up (CCategoryMgrLoadInitiallyCommand).
  // Counts the Uninitialize calls: a load posted before one is stale.
  uint32_t LoadGeneration() const { return loadGeneration_; }
  // A stored category under `parentId` (the root when no category has that
  // id), appended to its parent's children, with views of `viewTypes` that
  // exist in memory only; OnInitialized fires, nothing is stored.
  HRESULT RestoreCategory(uint32_t parentId, uint32_t id, const std::vector<uint32_t>& viewTypes,
                          tessary::platform::ComPtr<CCategory>& category);
  // The view a stored row names, made when it does not exist yet (with its
  // Created event); the manager's own for `categoryId` all ones. E_FAIL
  // when the category is not loaded.
  HRESULT RestoreView(uint32_t categoryId, uint32_t type, uint32_t tagValue, const std::u16string& description,
                      const std::u16string& name, tessary::platform::ComPtr<CCategoryView>& view);
  CStoredViewOrders& StoredViewOrders() { return storedViewOrders_; }
  // The end of the load: unset counters become 0, the parked tasks are
  // placed, every view without a row takes an id and is stored (the
  // manager's first, then the tree's, each category's before its
  // children's), and the stored manual orders are applied.
  void FinishInitialLoad();
  // The tasks parked under `categoryId` (none when none are).
  size_t GetPendingTaskCount(uint32_t categoryId) const;

  // A category's task list changed: the sinks hear it (the batch journal of
  // this kernel never opens, so nothing is deferred).
  HRESULT FireCategoryTaskInserted(ICategory* category, ITaskBasic** tasks, ULONG count);
  HRESULT FireCategoryTaskRemoved(ICategory* category, ITaskBasic** tasks, ULONG count);

  // The category whose user name is the current user id, or null. The user
  // id alone decides: another user's display name never finds it.
  CCategory* FindCurrentUserCategory();

  // For the categories; null without a driver.
  CTaskMgr* GetTaskMgr() const;
  QzGlobal::CCategoryEventFirer& CategoryFirer() { return categoryFirer_; }
  const std::vector<uint32_t>& CategoryViewTypes() const { return categoryViewTypes_; }
  // Hands `command` to the command manager; a failure when nobody took it.
  HRESULT PostCommand(std::unique_ptr<QzGlobal::CCommand> command);
  // A new stored child of `parent` at `index` with one view of each type;
  // nothing changes in memory when its id or its storage fails.
  HRESULT CreateChildCategory(CCategory* parent, uint32_t index, const std::vector<uint32_t>& viewTypes,
                              tessary::platform::ComPtr<CCategory>& child);
  // Depth first from the root; null before Initialize.
  CCategory* FindCategoryById(uint32_t id);
  // Whether the current user may open `category` (see above).
  bool CanOpen(const CCategory& category);
  // Whether the current user may open `task`: it opens as its category does
  // (a sub-task's is its group's), and one without a category opens. A task
  // the start-up load parked under a stored category stays closed until the
  // categories are loaded, as nobody knows yet whether that one is private.
  bool CanOpenTask(const CTaskBasic& task);
  // `category` and those below it became private or ordinary (a user name
  // set, or the subtree moved): the views that span every category judge
  // their tasks again. O(number of tasks).
  void OnPrivacyMayHaveChanged(const CCategory& category);
  CCategoryViewOwner& AggregateViews() { return aggregateViews_; }

  // CCategoryViewSite. The four batch-aware events fire at once until the
  // batch journal takes records.
  QzGlobal::CCategoryViewEventFirer& ViewFirer() override { return viewFirer_; }
  void FireViewTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) override;
  void FireViewTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) override;
  void FireViewTaskSelectedChanged(ICategoryView* view) override;
  void FireViewUnreadTaskCountChanged(ICategoryView* view) override;
  uint32_t TakeNextViewId() override;
  void RaiseNextViewId(uint32_t storedId) override { UpdateNextCategoryViewId(storedId); }
  HRESULT StoreNewView(const CCategoryView& view) override;
  HRESULT StoreViewDestroyed(uint32_t viewId) override;
  HRESULT StoreViewText(uint32_t viewId, ViewText which, const std::u16string& text) override;
  HRESULT StoreViewOrder(uint32_t viewId, const std::vector<ULONGLONG>& taskIds) override;
  HRESULT PostViewCommand(std::unique_ptr<QzGlobal::CCommand> command) override { return PostCommand(std::move(command)); }
  void OnViewDestroying(CCategory* category, ICategoryView* view) override;
  void OnViewDestroyed(CCategory* category, ICategoryView* view) override;

  HRESULT AttachListener(IUnknown* sink) override;
  HRESULT DetachListener(IUnknown* sink) override;
  HRESULT SetNecessaryCategoryViewType(const ULONG* aggregateTypes, ULONG aggregateCount, const ULONG* categoryTypes,
                                       ULONG categoryCount) override;
  HRESULT GetNecessaryCategoryViewType(ULONG** aggregateTypes, ULONG* aggregateCount, ULONG** categoryTypes,
                                       ULONG* categoryCount) override;
  HRESULT ReleaseNecessaryCategoryViewTypeData(ULONG* aggregateTypes, ULONG* categoryTypes) override;
  HRESULT LoadInitiallyAsync(ICategoryMgrLoadInitiallyCallback* callback, ULONG cookie) override;
  HRESULT GetRootCategory(ICategory** category) override;
  HRESULT CreateAggregateCategoryView(ULONG type, ULONG tagValue, BSTR description, BSTR name) override;
  HRESULT DestroyAggregateCategoryView(ULONG type, ULONG tagValue) override;
  HRESULT GetAggregateCategoryView(ULONG type, ULONG tagValue, ICategoryView** view) override;
  HRESULT EnumAggregateCategoryView(IEnumCategoryView** enumerator) override;
  HRESULT AssignAggregateCategoryViewTagValue(ULONG* tagValue) override;
  HRESULT SetAggregateScheduleStrategy(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) override;
  HRESULT GetAggregateScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) override;
  HRESULT FindCategory(const WCHAR* name, ICategory** category) override;
  HRESULT SetCurrentCategoryView(ICategoryView* view) override;
  HRESULT GetCurrentCategoryView(ICategoryView** view) override;
  HRESULT GetCategoryFromId(ULONG id, ICategory** category) override;
  HRESULT GetCategoryViewFromId(ULONG id, ICategoryView** view) override;
  HRESULT GetCurrentUserCategory(ICategory** category) override;

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  static constexpr uint32_t kInitialized = 1;
  static constexpr uint32_t kCategoriesLoaded = 2;
  static constexpr uint32_t kIdsValid = 4;

  static uint32_t RaiseNextId(uint32_t next, uint32_t storedId);
  // The task's owner becomes the category `categoryId` names, or none.
  void PlaceTask(uint32_t categoryId, CTaskBasic* task);
  // Before the tree goes: no task keeps an owner link to one of its
  // categories; with `remember`, residentTasks_ records where each top-level
  // task was. O(number of tasks).
  void ReleaseTaskOwners(bool remember);
  // Joins the resident tasks of residentTasks_ to `pending`, each once.
  void AddResidentTasks(std::map<uint32_t, std::vector<tessary::platform::ComPtr<CTaskBasic>>>& pending);
  static HRESULT HandOut(CCategory* category, ICategory** out);
  // OnInitialized of a category just put into the tree, then its untagged
  // views of `viewTypes`, stored or (at the start-up load) in memory only.
  void AnnounceNewCategory(CCategory& category, const std::vector<uint32_t>& viewTypes, bool storeViews);
  // The aggregate views of the configured types, each announced.
  void CreateAggregateViews();
  // The views of `category` and below, own views before the children's.
  CCategoryView* FindViewInTree(CCategory& category, uint32_t id);
  static void PersistNewViews(CCategoryViewOwner& views);
  void PersistNewViewsInTree(CCategory& category);
  // The kernel's batch journal while a batch is open, else null: the task
  // and view notices then wait in it for the batch's end.
  CBatchOperationJournal* OpenBatchJournal() const;

  // Owning thread only.
  CCategoryMgrDriver* driver_ = nullptr;
  uint32_t state_ = 0;
  uint32_t nextCategoryId_ = ~uint32_t{0};
  uint32_t nextViewId_ = ~uint32_t{0};
  tessary::platform::ComPtr<CCategory> root_;
  std::vector<uint32_t> aggregateViewTypes_;
  std::vector<uint32_t> categoryViewTypes_;
  std::map<uint32_t, std::vector<tessary::platform::ComPtr<CTaskBasic>>> pendingTasks_;
  // The ids of the parked and resident tasks that name a category: closed
  // until the categories are loaded and place them.
  std::unordered_set<ULONGLONG> unplacedTaskIds_;
  // The top-level tasks resident at Uninitialize with their category ids: the
  // next load places them again, as the task manager will not deliver them
  // a second time.
  std::vector<std::pair<ULONGLONG, uint32_t>> residentTasks_;
  uint32_t loadGeneration_ = 0;
  bool loadUnderWay_ = false;
  CStoredViewOrders storedViewOrders_;
  QzGlobal::CCategoryMgrEventFirer managerFirer_;
  QzGlobal::CCategoryEventFirer categoryFirer_;
  QzGlobal::CCategoryViewEventFirer viewFirer_;
  // Declared after the firers: the views it lets go must not outlive them.
  CCategoryViewOwner aggregateViews_{this, nullptr};
  tessary::platform::ComPtr<CCategoryView> currentView_;
};

}  // namespace QzTessary
