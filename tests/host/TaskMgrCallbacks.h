#pragma once

// What a host hears of the task manager's asynchronous calls: the start-up
// load, which hands over basic objects, and the level load, which hands over
// main objects (each kept with a reference); a task's start and stop
// answers; a destroy's answer; and the category manager's start-up load.

#include <vector>

#include "category/load/ICategoryMgrLoadInitiallyCallback.h"
#include "examples/native_client/ClientSupport.h"
#include "taskmgr/ITaskMgrBatchDestroyTaskCallback.h"
#include "tessary/ITask.h"
#include "tessary/ITaskBasic.h"
#include "tessary/ITaskMgrLoadInitiallyCallback.h"
#include "tessary/ITaskMgrLoadTaskCallback.h"

namespace tessary::test {

template <class Callback, class Item>
class CollectingLoad final : public example::Completion<Callback, ITaskMgr> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG, Item* item) override {
    item->AddRef();
    items.push_back(item);
    return S_OK;
  }
  std::vector<Item*> items;
};

using InitialLoad = CollectingLoad<ITaskMgrLoadInitiallyCallback, ITaskBasic>;
using TaskLoad = CollectingLoad<ITaskMgrLoadTaskCallback, ITask>;

// Every answer of a task's starts and stops, in order.
class StartStopCallback final : public example::StackComObject<ITaskBasicStartCallback, ITaskBasicStopCallback> {
 public:
  HRESULT Complete(ITaskBasic*, HRESULT result, ULONG) override {
    results.push_back(result);
    return S_OK;
  }
  std::vector<HRESULT> results;
};

// The answer of a destroy of one task: its code, and whether the batch ended.
class DestroyAnswer final : public example::StackComObject<ITaskMgrBatchDestroyTaskCallback> {
 public:
  HRESULT ItemDestroyed(ITaskMgr*, ITaskBasic*, HRESULT value, ULONG) override {
    code = value;
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT, ULONG) override {
    done = true;
    return S_OK;
  }
  HRESULT code = E_PENDING;
  bool done = false;
};

// The category load's answer.
class CategoryLoad final : public example::Completion<ICategoryMgrLoadInitiallyCallback, ICategoryMgr> {
 public:
  HRESULT CategoryLoaded(ICategoryMgr*, ULONG, ICategory*) override { return S_OK; }
  HRESULT CategoryViewLoaded(ICategoryMgr*, ULONG, ICategoryView*) override { return S_OK; }
};

}  // namespace tessary::test
