#pragma once

// The views of one category or of the category manager: five lists, one
// per view type (within a list the untagged view first, then the tagged
// ones in creation order), and the owner's schedule strategy (which view
// type the start scheduler walks, how many tasks may run, after how many
// seconds without progress a running task gives its slot away; all ones
// when unset). It creates, finds, enumerates and destroys views and fans the
// task notices out to all of them.
//
// Cost: the fan-outs visit every view (a handful); CollectTasks and IsEmpty
// grow with the tasks of the views.
//
// Threads: owning thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "category/view/CCategoryView.h"
#include "category/view/CategoryViewType.h"
#include "platform/com/ComPtr.h"

struct IEnumCategoryView;

namespace QzTessary {

class CCategory;
class CCategoryViewSite;
class CEnumTask;
class CTaskBasic;

class CCategoryViewOwner {
 public:
  static constexpr uint32_t kUnset = ~uint32_t{0};

  // `category` null: the manager's own views.
  CCategoryViewOwner(CCategoryViewSite* site, CCategory* category) : site_(site), category_(category) {}
  // Lets every view go without events.
  ~CCategoryViewOwner();
  CCategoryViewOwner(const CCategoryViewOwner&) = delete;
  CCategoryViewOwner& operator=(const CCategoryViewOwner&) = delete;

  // Null once the manager let the owner go.
  CCategoryViewSite* GetSite() const { return site_; }
  CCategory* GetCategory() const { return category_; }
  // The manager stops: views still held by clients reach it no more.
  void DetachSite() { site_ = nullptr; }

  CCategoryView* FindView(uint32_t type, uint32_t tagValue) const;
  // The first view of any type with `id`, or null.
  CCategoryView* FindViewById(uint32_t id) const;
  // E_INVALIDARG for a type above 4 or a tag of 0; S_FALSE with the existing
  // view of that type and tag; S_OK with a new one.
  HRESULT CreateView(uint32_t type, uint32_t tagValue, const std::u16string& description, const std::u16string& name,
                     tessary::platform::ComPtr<CCategoryView>& view);
  // CreateView, and the row of a new view that has an id.
  HRESULT CreateViewAndStore(uint32_t type, uint32_t tagValue, const std::u16string& description,
                             const std::u16string& name, tessary::platform::ComPtr<CCategoryView>& view);
  // S_OK also when there is no such view; the row's failure keeps the view.
  HRESULT DestroyView(uint32_t type, uint32_t tagValue);
  // Every view goes with its events, its pending OrderData written first;
  // no row is deleted.
  void Clear();
  HRESULT EnumViews(IEnumCategoryView** enumerator) const;
  // The lowest bit no view carries as its tag; 0 when all 32 are taken.
  uint32_t AssignTagValue() const;
  // No view holds a task.
  bool IsEmpty() const;

  void NotifyTaskChanged(CTaskBasic* task, uint32_t changeMask);
  void NotifyUserReadChanged(CTaskBasic* task);
  void RemoveTask(CTaskBasic* task);
  void UpdateViewOrders();
  void CreateStorageRecords();
  HRESULT CollectTasks(uint32_t level, CEnumTask& enumerator);
  // The views of every type in list order.
  std::vector<CCategoryView*> Views() const;

  // E_INVALIDARG unless the view type is 0 or 2.
  HRESULT SetScheduleStrategy(uint32_t viewType, uint32_t maxRunningTasks, uint32_t stallSeconds);
  // E_INVALIDARG unless every pointer is given.
  HRESULT GetScheduleStrategy(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) const;
  uint32_t GetScheduleViewType() const { return scheduleViewType_; }
  uint32_t GetMaxRunningTaskCount() const { return maxRunningTasks_; }
  uint32_t GetStallSeconds() const { return stallSeconds_; }
  // The first view of the schedule type when it is untagged; else null.
  CCategoryView* GetScheduleView() const;

 private:
  void Remove(const tessary::platform::ComPtr<CCategoryView>& view);

  // Owning thread only.
  CCategoryViewSite* site_;
  CCategory* const category_;
  std::array<std::vector<tessary::platform::ComPtr<CCategoryView>>, kCategoryViewTypeCount> lists_;
  uint32_t scheduleViewType_ = kUnset;
  uint32_t maxRunningTasks_ = kUnset;
  uint32_t stallSeconds_ = kUnset;
};

}  // namespace QzTessary
