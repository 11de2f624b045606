// A view's sort requests with loaded tasks and keys sorted in memory: the
// two answers, the order applied before the request returns, the duplicate
// and count rules, a request without keys, and a command that cannot be
// posted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/view/CategoryViewType.h"
#include "tests/category/view/ViewTestSite.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryView;
using QzTessary::CTaskBasic;
using Ids = std::vector<ULONGLONG>;
using Words = std::vector<std::string>;

class ViewSortRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(owner_.CreateView(QzTessary::CVT_Normal, CCategoryView::kNoTag, u"", u"", view_), S_OK);
  }
  void TearDown() override {
    site_.posted.clear();
    for (size_t id = 1; id <= tasks_.Count(); ++id) tasks_[id]->SetMain(nullptr);
  }
  // A task of `status`, loaded with `name` unless the name is null.
  void Add(uint32_t status, const char16_t* name) {
    CTaskBasic* task = tasks_.Add(status);
    if (name != nullptr) {
      auto* main = new TestTask;
      main->GetMainData().Name = name;
      task->SetMain(main);
    }
    owner_.NotifyTaskChanged(task, CTaskBasic::kChangeStatus);
  }
  HRESULT Sort(std::vector<ULONG> keys) {
    return view_->SortTaskAsync(keys.empty() ? nullptr : keys.data(), static_cast<ULONG>(keys.size()),
                                &completions_, 3);
  }
  // Delivers the oldest posted command as the storage processor would.
  void Deliver() {
    ASSERT_FALSE(site_.posted.empty());
    std::unique_ptr<QzGlobal::CCommand> command = std::move(site_.posted.front());
    site_.posted.erase(site_.posted.begin());
    command->OnResult(S_OK);
  }

  ViewTestSite site_;
  QzTessary::CCategoryViewOwner owner_{&site_, nullptr};
  platform::ComPtr<CCategoryView> view_;
  ViewTasks tasks_;
  SortCompletions completions_;
};

TEST_F(ViewSortRequestTest, ARequestSortsAtOnceAndAnswersAgainWhenItsCommandCompletes) {
  Add(QzTessary::TS_Stopped, u"c");
  Add(QzTessary::TS_Stopped, u"a");
  Add(QzTessary::TS_Stopped, u"B");
  site_.log.Take();

  ASSERT_EQ(Sort({0x01}), S_OK);
  EXPECT_EQ(IdsOf(*view_), (Ids{2, 3, 1}));
  EXPECT_EQ(completions_.cookies, (std::vector<ULONG>{3}));
  EXPECT_EQ(completions_.results, (std::vector<HRESULT>{S_OK}));
  EXPECT_EQ(site_.posted.size(), 2u) << "the sort and the stored property";
  EXPECT_EQ(site_.log.Take(), Words{});
  Deliver();
  ASSERT_EQ(completions_.results.size(), 2u);
  EXPECT_TRUE(SUCCEEDED(completions_.results[1]));
  EXPECT_EQ(site_.log.Take(), (Words{"Sorted 0"}));
  site_.posted.clear();

  completions_.results.clear();
  EXPECT_EQ(Sort({0x01}), S_FALSE) << "the keys in place";
  EXPECT_EQ(completions_.results, (std::vector<HRESULT>{S_FALSE}));
  EXPECT_EQ(Sort({1, 2, 3, 4, 5, 6, 7, 8, 9}), E_INVALIDARG);
  EXPECT_EQ(completions_.results.size(), 1u);
  EXPECT_TRUE(site_.posted.empty());

  ASSERT_EQ(Sort({0x81, 0x01, 0x11}), S_OK);
  EXPECT_EQ(SortKeysOf(*view_), (std::vector<ULONG>{0x81, 0x11})) << "a repeated key id is dropped";
  EXPECT_EQ(IdsOf(*view_), (Ids{1, 3, 2}));
  site_.posted.clear();
  site_.log.Take();

  // Sorted by a request, the view saved no manual order: a request without
  // keys keeps the order and fires nothing until its command completes.
  ASSERT_EQ(Sort({}), S_OK);
  EXPECT_EQ(IdsOf(*view_), (Ids{1, 3, 2}));
  EXPECT_TRUE(SortKeysOf(*view_).empty());
  EXPECT_EQ(site_.log.Take(), Words{});
  Deliver();
  EXPECT_EQ(site_.log.Take(), (Words{"Sorted 0"}));
}

TEST_F(ViewSortRequestTest, KeysWithoutAColumnSortUnloadedTasksInMemory) {
  Add(QzTessary::TS_Started, nullptr);
  Add(QzTessary::TS_Stopped, nullptr);
  Add(QzTessary::TS_Succeeded, nullptr);
  ASSERT_EQ(Sort({0x0A}), S_OK);
  EXPECT_EQ(IdsOf(*view_), (Ids{3, 2, 1})) << "by status rank, before the request returns";
}

TEST_F(ViewSortRequestTest, ACommandThatCannotBePostedStillGivesTheSecondAnswer) {
  Add(QzTessary::TS_Stopped, u"b");
  Add(QzTessary::TS_Stopped, u"a");
  site_.log.Take();
  site_.postResult = E_FAIL;
  ASSERT_EQ(Sort({0x01}), S_OK);
  EXPECT_EQ(completions_.results, (std::vector<HRESULT>{S_OK, E_FAIL}));
  EXPECT_EQ(IdsOf(*view_), (Ids{2, 1}));
  EXPECT_EQ(site_.log.Take(), (Words{"Sorted 0"}));
}

}  // namespace
}  // namespace tessary::test
