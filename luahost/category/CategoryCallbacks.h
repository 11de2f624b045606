#pragma once

// The completion objects of the category manager's start-up load and of a
// view's load and sort of its tasks. The manager's load calls
// "CategoryLoaded" and "CategoryViewLoaded" (manager, cookie, object) for
// each row read, then "Complete" (manager, result, cookie); a view's load
// calls "ItemLoaded" (view, cookie, task) for each task, then "Complete".
//
// Threads: the owning thread.

#include "category/load/ICategoryMgrLoadInitiallyCallback.h"
#include "category/view/ICategoryView.h"
#include "luahost/callback/CLuaCallbackT.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"

namespace tessary::luahost {

class CCategoryMgrLoadInitiallyCallbackImpl : public CLuaCallbackT<ICategoryMgrLoadInitiallyCallback> {
 public:
  CCategoryMgrLoadInitiallyCallbackImpl();
  HRESULT CategoryLoaded(ICategoryMgr* source, ULONG cookie, ICategory* category) override;
  HRESULT CategoryViewLoaded(ICategoryMgr* source, ULONG cookie, ICategoryView* view) override;
  HRESULT Complete(ICategoryMgr* source, HRESULT result, ULONG cookie) override;
};

class CCategoryViewLoadTaskCallbackImpl : public CLuaCallbackT<ICategoryViewLoadTaskCallback> {
 public:
  CCategoryViewLoadTaskCallbackImpl();
  HRESULT ItemLoaded(ICategoryView* view, ULONG cookie, ITask* task) override;
  HRESULT Complete(ICategoryView* view, HRESULT result, ULONG cookie) override;
};

using CCategoryViewSortTaskCallbackImpl =
    CCompleteOnlyCallbackT<ICategoryViewSortTaskCallback, ICategoryView, names::kCategoryView>;

}  // namespace tessary::luahost
