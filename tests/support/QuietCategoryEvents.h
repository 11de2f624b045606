/*
 * Neither class keeps state or looks at its arguments, so a derived sink holds just what its test
 * records. They leave QueryInterface, AddRef and Release undefined; UncountedSink can supply those
 * when it is given one of these classes as its Base.
 */
#pragma once

// Category and view event sinks that answer every event with S_OK, for
// tests that listen to a few: derive and override those.

#include "foundation/event/CategoryEvents.h"

namespace tessary::test {

// An override in a derived class should say `override` too: with a slightly different parameter
// list the method would only hide this one, and the event would still get the quiet S_OK.
class QuietCategoryEvent : public ICategoryEvent {
 public:
  HRESULT OnInitialized(ICategory*) override { return S_OK; }
  HRESULT OnUninitializing(ICategory*) override { return S_OK; }
  HRESULT OnUninitialized(ICategory*) override { return S_OK; }
  HRESULT OnChildCreated(ICategory*, ICategory*) override { return S_OK; }
  HRESULT OnChildDestroying(ICategory*, ICategory*) override { return S_OK; }
  HRESULT OnChildDestroyed(ICategory*, ICategory*) override { return S_OK; }
  HRESULT OnChildInserted(ICategory*, ICategory**, ULONG) override { return S_OK; }
  HRESULT OnCategoryViewCreated(ICategory*, ICategoryView*) override { return S_OK; }
  HRESULT OnCategoryViewDestroying(ICategory*, ICategoryView*) override { return S_OK; }
  HRESULT OnCategoryViewDestroyed(ICategory*, ICategoryView*) override { return S_OK; }
  HRESULT OnTaskInserted(ICategory*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskRemoving(ICategory*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskRemoved(ICategory*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnNameChanged(ICategory*) override { return S_OK; }
  HRESULT OnDescriptionChanged(ICategory*) override { return S_OK; }
  HRESULT OnDefaultPathChanged(ICategory*) override { return S_OK; }
  HRESULT OnIconIndexChanged(ICategory*) override { return S_OK; }
  HRESULT OnIconPathChanged(ICategory*) override { return S_OK; }
};

// Many names here repeat those of QuietCategoryEvent and differ only in the first parameter,
// ICategoryView* instead of ICategory*, so that parameter decides which event an override answers.
class QuietCategoryViewEvent : public ICategoryViewEvent {
 public:
  HRESULT OnInitialized(ICategoryView*) override { return S_OK; }
  HRESULT OnUninitializing(ICategoryView*) override { return S_OK; }
  HRESULT OnUninitialized(ICategoryView*) override { return S_OK; }
  HRESULT OnTaskInserted(ICategoryView*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskRemoving(ICategoryView*, ITaskBasic**, ULONG) override { return S_OK; }
  HRESULT OnTaskRemoved(ICategoryView*, ITaskBasic**, ULONG) override { return S_OK; }
  // Two ULONGs follow the task array in the move events, where the insert and remove events have
  // one; swapping them in an override still compiles.
  HRESULT OnTaskMoving(ICategoryView*, ITaskBasic**, ULONG, ULONG) override { return S_OK; }
  HRESULT OnTaskMoved(ICategoryView*, ITaskBasic**, ULONG, ULONG) override { return S_OK; }
  HRESULT OnTaskSorted(ICategoryView*, ULONG) override { return S_OK; }
  HRESULT OnUnreadTaskCountChanged(ICategoryView*) override { return S_OK; }
  HRESULT OnTaskSelectedChanged(ICategoryView*) override { return S_OK; }
  HRESULT OnActiveChanged(ICategoryView*) override { return S_OK; }
};

}  // namespace tessary::test
