// A view's range load goes through the task manager's level load and
// reports to the client with the view as its source.

#include <gtest/gtest.h>

#include "category/view/CategoryViewType.h"
#include "tests/category/view/ViewTestSite.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryView;

// Lives on the stack of each case, so its reference counts are fixed numbers and Release never
// deletes it. It checks source and cookie on every call and counts what arrives.
class RecordingViewLoad final : public ICategoryViewLoadTaskCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_ICategoryViewLoadTaskCallback ? this : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT ItemLoaded(ICategoryView* view, ULONG cookie, ITask*) override {
    EXPECT_EQ(view, source);
    EXPECT_EQ(cookie, 7u);
    ++items;
    return S_OK;
  }
  HRESULT Complete(ICategoryView* view, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(view, source);
    EXPECT_EQ(cookie, 7u);
    completions.push_back(result);
    return S_OK;
  }

  // Must be set before the load starts, since both callbacks compare the reporting view with it.
  ICategoryView* source = nullptr;
  int items = 0;
  std::vector<HRESULT> completions;
};

class ViewLoadTaskTest : public LoadDbFixture {};

TEST_F(ViewLoadTaskTest, LoadsTheTasksOfTheRangeOnly) {
  ViewTestSite site;
  QzTessary::CCategoryViewOwner owner(&site, nullptr);
  platform::ComPtr<CCategoryView> view;
  ASSERT_EQ(owner.CreateView(QzTessary::CVT_Normal, CCategoryView::kNoTag, u"", u"", view), S_OK);
  ViewTasks tasks;
  for (int i = 0; i < 3; ++i) {
    QzTessary::CTaskBasic* task = tasks.Add(QzTessary::TS_Stopped);
    task->SetTypeField(QzTessary::TT_P2sp);
    task->SetMain(new TestTask);
    owner.NotifyTaskChanged(task, QzTessary::CTaskBasic::kChangeStatus);
  }
  struct Case {
    const char* label;
    ULONG start;
    ULONG count;
    HRESULT result;
    int items;
  };
  // The view holds three tasks. Start 1 with count 5 reaches indexes 1 and 2 only, so two items
  // load and the result is S_FALSE. Start 3 is already past the last index, so none load.
  const Case cases[] = {
      {"the range is cut at the end", 1, 5, S_FALSE, 2},
      {"a range past the end completes at once", 3, 2, S_FALSE, 0},
      {"an empty request", 0, 0, E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingViewLoad callback;
    callback.source = view.Get();
    // The callback is checked directly after this call, so items and completion must have arrived
    // by the time it returns.
    EXPECT_EQ(view->LoadTaskAsync(c.start, c.count, FALSE, &callback, 7), c.result);
    EXPECT_EQ(callback.items, c.items);
    // A shortened or empty range still completes once with S_OK; S_FALSE appears only as the
    // return value. A refused request must not call Complete at all.
    EXPECT_EQ(callback.completions, c.result == E_INVALIDARG ? std::vector<HRESULT>{} : std::vector<HRESULT>{S_OK});
  }
  // Empties the owner while the tasks, the view and the site are still alive.
  owner.Clear();
}

}  // namespace
}  // namespace tessary::test
