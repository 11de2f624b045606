/*
 * Records what views do so that tests can compare it as plain data. Events a view raises go
 * through the site's firer to the attached log, while store, post and destroy calls append to
 * public containers on the site. Draining the log empties it, so each comparison covers the events
 * since the last drain. Task records are numbered from 1 and kept alive by their own holder, and
 * the helpers at the end turn a view's order and sort keys into vectors. The sinks do not count
 * references, so they must outlive whoever holds a pointer to them.
 */
#pragma once
// A category manager stand-in for views: it fires every view event at once
// into a sink that writes them down as short words, counts view ids from
// 0, and records the row writes instead of posting them.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "category/view/CCategoryView.h"
#include "category/view/CCategoryViewOwner.h"
#include "category/view/CCategoryViewSite.h"
#include "foundation/command/Command.h"
#include "foundation/event/CategoryEventFirers.h"
#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"

namespace tessary::test {

// "Inserted 7" for an event about task 7; "Active" for one without tasks.
class ViewEventLog final : public ICategoryViewEvent {
 public:
  // An unknown interface gets a null pointer along with the error, so a caller never reads a stale
  // one.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ICategoryViewEvent) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ICategoryViewEvent*>(this);
    return S_OK;
  }
  // Fixed counts, because the log is a member of the site and must not be deleted through Release.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT OnInitialized(ICategoryView*) override { return Note("Initialized"); }
  HRESULT OnUninitializing(ICategoryView*) override { return Note("Uninitializing"); }
  HRESULT OnUninitialized(ICategoryView*) override { return Note("Uninitialized"); }
  HRESULT OnTaskInserted(ICategoryView*, ITaskBasic** tasks, ULONG count) override {
    return Note("Inserted", tasks, count);
  }
  HRESULT OnTaskRemoving(ICategoryView*, ITaskBasic** tasks, ULONG count) override {
    return Note("Removing", tasks, count);
  }
  HRESULT OnTaskRemoved(ICategoryView*, ITaskBasic** tasks, ULONG count) override {
    return Note("Removed", tasks, count);
  }
  // The target index is left out of the word, so a test that cares where tasks went has to compare
  // the view's order.
  HRESULT OnTaskMoving(ICategoryView*, ITaskBasic** tasks, ULONG count, ULONG) override {
    return Note("Moving", tasks, count);
  }
  HRESULT OnTaskMoved(ICategoryView*, ITaskBasic** tasks, ULONG count, ULONG) override {
    return Note("Moved", tasks, count);
  }
  HRESULT OnTaskSorted(ICategoryView*, ULONG reason) override { return Note("Sorted " + std::to_string(reason)); }
  HRESULT OnUnreadTaskCountChanged(ICategoryView*) override { return Note("Unread"); }
  HRESULT OnTaskSelectedChanged(ICategoryView*) override { return Note("Selected"); }
  HRESULT OnActiveChanged(ICategoryView*) override { return Note("Active"); }

  // Returns the words so far and leaves the log empty. Call it before the step under test to drop
  // events from the setup.
  std::vector<std::string> Take() { return std::exchange(words_, {}); }

 private:
  // Appends each task's id after the word: tasks 7 and 8 in one event give "Inserted 7 8", which
  // differs from two events with one task each.
  HRESULT Note(std::string word, ITaskBasic** tasks = nullptr, ULONG count = 0) {
    for (ULONG i = 0; i < count; ++i) {
      ULONGLONG id = 0;
      tasks[i]->GetId(&id);
      word += " " + std::to_string(id);
    }
    words_.push_back(std::move(word));
    return S_OK;
  }
  std::vector<std::string> words_;
};

class ViewTestSite : public QzTessary::CCategoryViewSite {
 public:
  // The log is declared before firer_, so it is built first and destroyed last, and the attached
  // pointer stays good for the firer's whole life.
  ViewTestSite() { firer_.Attach(&log); }

  QzGlobal::CCategoryViewEventFirer& ViewFirer() override { return firer_; }
  void FireViewTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) override {
    firer_.FireTaskInserted(view, tasks, count);
  }
  void FireViewTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) override {
    firer_.FireTaskRemoved(view, tasks, count);
  }
  void FireViewTaskSelectedChanged(ICategoryView* view) override { firer_.FireTaskSelectedChanged(view); }
  void FireViewUnreadTaskCountChanged(ICategoryView* view) override { firer_.FireUnreadTaskCountChanged(view); }
  // Hands out the current value and then steps, so the first view gets 0.
  uint32_t TakeNextViewId() override { return nextViewId++; }
  void RaiseNextViewId(uint32_t storedId) override {
    // Keeps new ids above stored ones: with 3 next, a stored 7 moves it to 8 and a stored 2
    // changes nothing. The all-ones value is skipped, as adding 1 would wrap it to 0.
    if (storedId != ~uint32_t{0} && nextViewId <= storedId) nextViewId = storedId + 1;
  }
  HRESULT StoreNewView(const QzTessary::CCategoryView& view) override {
    created.push_back(view.Id());
    return S_OK;
  }
  HRESULT StoreViewDestroyed(uint32_t viewId) override {
    // Recorded even when destroyResult is a failure, so a test can see the attempt as well as the
    // refusal.
    destroyed.push_back(viewId);
    return destroyResult;
  }
  HRESULT StoreViewText(uint32_t viewId, ViewText which, const std::u16string& text) override {
    texts.push_back({viewId, which, text});
    return S_OK;
  }
  HRESULT StoreViewOrder(uint32_t viewId, const std::vector<ULONGLONG>& taskIds) override {
    // Adds a new entry per write instead of replacing the last, so the size counts the writes and
    // back() is the latest order.
    orders[viewId].push_back(taskIds);
    return S_OK;
  }
  HRESULT PostViewCommand(std::unique_ptr<QzGlobal::CCommand> command) override {
    if (FAILED(postResult)) return postResult;
    posted.push_back(std::move(command));
    return S_OK;
  }
  // Shares one list with OnViewDestroyed, which lets a test check the order of the two calls.
  void OnViewDestroying(QzTessary::CCategory* category, ICategoryView*) override {
    leaving.push_back({category, "destroying"});
  }
  void OnViewDestroyed(QzTessary::CCategory* category, ICategoryView*) override {
    leaving.push_back({category, "destroyed"});
  }

  struct Text {
    uint32_t viewId;
    ViewText which;
    std::u16string text;
  };
  struct Leaving {
    QzTessary::CCategory* category;
    std::string what;
  };

  ViewEventLog log;
  uint32_t nextViewId = 0;
  HRESULT destroyResult = S_OK;
  // A failure refuses (and drops) every command a view posts.
  HRESULT postResult = S_OK;
  // Ids in the order in which the views asked to be stored.
  std::vector<uint32_t> created;
  std::vector<uint32_t> destroyed;
  std::vector<Text> texts;
  std::map<uint32_t, std::vector<std::vector<ULONGLONG>>> orders;
  std::vector<Leaving> leaving;
  // Commands a view posted, kept unrun.
  std::vector<std::unique_ptr<QzGlobal::CCommand>> posted;

 private:
  QzGlobal::CCategoryViewEventFirer firer_;
};

// Task records without a category (the manager's views take them).
class ViewTasks {
 public:
  QzTessary::CTaskBasic* Add(uint32_t status, bool userRead = true) {
    platform::ComPtr<QzTessary::CTaskBasic> task;
    EXPECT_EQ(QzTessary::CTaskBasic::Create(task), S_OK);
    // Taken from the size before the push, so the first record gets id 1. Records are never
    // removed, which keeps id and position in step.
    task->SetTaskId(tasks_.size() + 1);
    task->SetStatusField(status);
    task->SetUserReadFlag(userRead ? TRUE : FALSE);
    tasks_.push_back(task);
    // The raw pointer stays good as long as this object lives, since tasks_ keeps a reference.
    return task.Get();
  }
  // Takes an id, not an index. An unknown id throws from at(), and so does 0, because 0 - 1 wraps
  // to the largest size_t.
  QzTessary::CTaskBasic* operator[](size_t id) const { return tasks_.at(id - 1).Get(); }
  size_t Count() const { return tasks_.size(); }

 private:
  std::vector<platform::ComPtr<QzTessary::CTaskBasic>> tasks_;
};

// The results and cookies of a sort request's Complete calls, in order.
class SortCompletions final : public ICategoryViewSortTaskCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ICategoryViewSortTaskCallback) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ICategoryViewSortTaskCallback*>(this);
    return S_OK;
  }
  // Not a real count: the test owns this object and must keep it alive until the sort has
  // completed.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Complete(ICategoryView*, HRESULT result, ULONG cookie) override {
    results.push_back(result);
    cookies.push_back(cookie);
    return S_OK;
  }
  std::vector<HRESULT> results;
  std::vector<ULONG> cookies;
};

// The view's sort keys in public form; empty in manual order.
inline std::vector<ULONG> SortKeysOf(ICategoryView& view) {
  ULONG* keys = nullptr;
  ULONG count = 0;
  // The result is ignored on purpose: manual order answers S_FALSE with a count of 0, and the copy
  // below is then empty.
  view.GetTaskSortProperty(&keys, &count);
  // Copied before the keys are given back, because the array may not be read after
  // FreeSortProperty.
  std::vector<ULONG> copy(keys, keys + count);
  view.FreeSortProperty(keys);
  return copy;
}

// The ids in view order.
inline std::vector<ULONGLONG> IdsOf(QzTessary::CCategoryView& view) {
  std::vector<ULONGLONG> ids;
  // Reads through the public GetTask, which adds a reference to each task; it is released once the
  // id is known, so comparing orders leaves the counts unchanged.
  for (uint32_t index = 0; index < view.TaskCount(); ++index) {
    ITaskBasic* task = nullptr;
    EXPECT_EQ(view.GetTask(index, &task), S_OK);
    ULONGLONG id = 0;
    task->GetId(&id);
    task->Release();
    ids.push_back(id);
  }
  return ids;
}

}  // namespace tessary::test
