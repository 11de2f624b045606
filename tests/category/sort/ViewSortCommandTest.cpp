// Sorting a category's view against a real "TaskDb.dat": tasks that are not
// loaded are ordered by their stored columns at delivery, loaded ones at
// once, and both ways give one order for every key with a column; a failed
// query, a request overtaken by a manual move and the automatic re-sort.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/view/CCategoryView.h"
#include "category/view/CategoryViewType.h"
#include "platform/text/Utf8.h"
#include "task/CTaskBasic.h"
#include "tests/category/CategoryStoreFixture.h"
#include "tests/category/view/ViewTestSite.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryView;
using QzTessary::CTaskBasic;
using platform::ComPtr;
using Ids = std::vector<ULONGLONG>;

// One stored task: its TaskBase columns, and the same values as its main
// record once it is loaded. Every sort column holds distinct values, so each
// key gives exactly one order.
struct StoredTask {
  uint64_t id;
  std::u16string savePath;
  std::u16string name;
  std::u16string description;
  uint64_t valid;
  uint64_t sent;
  uint64_t resource;
  uint64_t period;
  uint64_t completion;
};

const StoredTask kStored[] = {
    {1, u"/d/", u"b.txt", u"\u5728", 100, 30, 5000, 7, 50},
    {2, u"/b/", u"\u5728.avi", u"x", 900, 10, 1000, 3, 20},
    {3, u"/\u554A/", u"A.zip", u"Y", 1500, 40, 3000, 9, 40},
    {4, u"/a/", u"\u554A.mkv", u"\u4E28", 3800, 50, 4000, 1, 10},
    {5, u"/C/", u"c", u"w", 200, 20, 2000, 5, 30},
};

class ViewSortCommandTest : public CategoryTaskStoreTest {
 protected:
  void SetUp() override {
    CategoryTaskStoreTest::SetUp();
    ASSERT_EQ(categories_->AttachListener(&events_), S_OK);
    // As after the start-up load of an empty tree: new views take ids and rows.
    categories_->UpdateNextCategoryViewId(~uint32_t{0});
    categories_->PlacePendingTasks();
    category_ = Create(Root());
    ASSERT_NE(category_, nullptr);
    ICategoryView* view = nullptr;
    ASSERT_EQ(category_->CreateView(QzTessary::CVT_Normal, CCategoryView::kNoTag, nullptr, nullptr, &view), S_OK);
    view->Release();  // the category holds it
    view_ = CCategoryView::FromInterface(view);
    for (const StoredTask& stored : kStored) AddTask(stored);
    ASSERT_TRUE(PumpUntilIdle());
    events_.Take();
    file_.ClearTrace();
  }
  void TearDown() override {
    for (CTaskBasic* task : tasks_) task->SetMain(nullptr);
    categories_->DetachListener(&events_);
    CategoryTaskStoreTest::TearDown();
  }

  // A registered task of the category, with its row unless `stored` is null.
  CTaskBasic* AddTask(const StoredTask& stored, bool withRow = true) {
    ComPtr<CTaskBasic> task;
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    task->SetTaskId(stored.id);
    task->SetTypeField(QzTessary::TT_P2sp);
    task->SetStatusField(QzTessary::TS_Stopped);
    EXPECT_TRUE(taskMgr_.RegisterTask(task.Get()));
    if (withRow) InsertRow(stored);
    ITaskBasic* one[] = {task.Get()};
    EXPECT_EQ(category_->InsertTask(one, 1), S_OK);
    tasks_.push_back(task.Get());
    stored_.push_back(stored);
    return task.Get();
  }
  void InsertRow(const StoredTask& stored) {
    auto text = [](const std::u16string& value) { return "'" + platform::Utf16ToUtf8(value) + "'"; };
    auto number = [](uint64_t value) { return std::to_string(value); };
    file_.Exec("INSERT INTO TaskBase(TaskId, CategoryId, Type, Status, RemovingToRecycleTime, UserRead, Playable, "
               "TagValue, SavePath, Name, Description, TotalReceiveValidSize, TotalSendSize, ResourceSize, "
               "DownloadingPeriod, CreationTime, CompletionTime) VALUES(" +
               number(stored.id) + "," + number(category_->Id()) + ",1,7,0,1,0,0," + text(stored.savePath) + "," +
               text(stored.name) + "," + text(stored.description) + "," + number(stored.valid) + "," +
               number(stored.sent) + "," + number(stored.resource) + "," + number(stored.period) + "," +
               number(stored.id * 10) + "," + number(stored.completion) + ")");
  }
  // Gives every task its main object with the stored values, or takes it.
  void SetLoaded(bool loaded) {
    for (size_t i = 0; i < tasks_.size(); ++i) {
      if (!loaded) {
        tasks_[i]->SetMain(nullptr);
        continue;
      }
      auto* main = new TestTask;
      QzTessary::TaskMainData& data = main->GetMainData();
      const StoredTask& stored = stored_[i];
      data.SavePath = stored.savePath;
      data.Name = stored.name;
      data.Description = stored.description;
      data.TotalReceiveValidSize = stored.valid;
      data.TotalSendSize = stored.sent;
      data.ResourceSize = stored.resource;
      data.DownloadingPeriod = stored.period;
      data.CreationTime = stored.id * 10;
      data.CompletionTime = stored.completion;
      tasks_[i]->SetMain(main);
    }
  }
  HRESULT Sort(std::vector<ULONG> keys) {
    return view_->SortTaskAsync(keys.data(), static_cast<ULONG>(keys.size()), &completions_, 5);
  }
  // Waits for the second Complete of the latest request.
  bool Delivered() {
    const size_t expected = completions_.results.size() + 1;
    return PumpUntil([&] { return completions_.results.size() >= expected; });
  }
  // A manual move of the last task to the front: a new start order.
  void Rotate() {
    const ULONG last = static_cast<ULONG>(view_->TaskCount() - 1);
    ASSERT_EQ(view_->MoveTask(&last, 1, 0), S_OK);
  }
  size_t Count(const std::string& word) {
    size_t count = 0;
    for (const std::string& seen : events_.Take()) count += seen == word;
    return count;
  }

  ViewEventLog events_;
  SortCompletions completions_;
  QzTessary::CCategory* category_ = nullptr;
  CCategoryView* view_ = nullptr;
  std::vector<CTaskBasic*> tasks_;
  std::vector<StoredTask> stored_;
};

TEST_F(ViewSortCommandTest, UnloadedTasksAreOrderedByTheirStoredColumnsAtDelivery) {
  AddTask({6, u"", u"", u"", 0, 0, 0, 0, 0}, false);  // in the view, without a row
  InsertRow({99, u"", u"0", u"", 0, 0, 0, 0, 0});      // a row the cache does not know
  ASSERT_TRUE(PumpUntilIdle());
  const Ids before = IdsOf(*view_);

  ASSERT_EQ(Sort({0x01}), S_OK);
  EXPECT_EQ(completions_.results, (std::vector<HRESULT>{S_OK}));
  EXPECT_EQ(IdsOf(*view_), before) << "the order waits for the rows";
  ASSERT_TRUE(Delivered());
  EXPECT_EQ(completions_.results.back(), S_OK);
  EXPECT_EQ(completions_.cookies, (std::vector<ULONG>{5, 5}));
  EXPECT_EQ(IdsOf(*view_), (Ids{3, 1, 5, 4, 2, 6}))
      << "ASCII case-insensitively, then by pinyin initial; the task without a row after the rest";
  EXPECT_EQ(file_.TraceStartingWith("SELECT TaskId,Name FROM").size(), 1u);
  EXPECT_EQ(Count("Sorted 0"), 1u);
  EXPECT_EQ(SortKeysOf(*view_), (std::vector<ULONG>{0x01}));
  ASSERT_TRUE(PumpUntilIdle());  // the stored property is posted after the sort
  EXPECT_EQ(file_.QueryInt("SELECT SortProperty FROM CategoryView WHERE CategoryViewId=" +
                           std::to_string(view_->Id())),
            static_cast<int64_t>(0xFFFFFFFFFFFFFF01ull));

  ASSERT_EQ(Sort({0x81}), S_OK);
  ASSERT_TRUE(Delivered());
  EXPECT_EQ(IdsOf(*view_), (Ids{2, 4, 5, 1, 3, 6})) << "descending; tasks without a row stay last";
}

// Key 20 is left out: the view holds no task in the recycle bin, so every
// task ties on it.
TEST_F(ViewSortCommandTest, EveryKeyWithAColumnOrdersRowsAsItOrdersLoadedTasks) {
  const uint32_t keys[] = {0, 1, 2, 5, 6, 9, 13, 16, 17, 18, 19, 21};
  for (uint32_t key : keys) {
    for (uint32_t direction : {0u, 0x80u}) {
      SCOPED_TRACE("key " + std::to_string(key) + (direction != 0 ? " descending" : ""));
      SetLoaded(false);
      Rotate();
      file_.ClearTrace();
      ASSERT_EQ(Sort({key | direction}), S_OK);
      ASSERT_TRUE(Delivered());
      EXPECT_EQ(file_.TraceStartingWith("SELECT TaskId,").size(), 1u);
      const Ids fromRows = IdsOf(*view_);

      SetLoaded(true);
      Rotate();
      file_.ClearTrace();
      const size_t answered = completions_.results.size();
      ASSERT_EQ(Sort({key | direction}), S_OK);
      EXPECT_EQ(IdsOf(*view_), fromRows) << "sorted in memory before the request returns";
      ASSERT_TRUE(Delivered());
      EXPECT_EQ(completions_.results.size(), answered + 2);
      EXPECT_TRUE(file_.TraceStartingWith("SELECT TaskId,").empty()) << "no query for loaded tasks";
    }
  }
}

TEST_F(ViewSortCommandTest, AFailedQueryKeepsTheOrderAndStillCompletes) {
  const Ids before = IdsOf(*view_);
  file_.Exec("ALTER TABLE TaskBase RENAME TO TaskBaseAway");
  ASSERT_EQ(Sort({0x01}), S_OK);
  ASSERT_TRUE(Delivered());
  EXPECT_TRUE(FAILED(completions_.results.back()));
  EXPECT_EQ(IdsOf(*view_), before);
  EXPECT_EQ(Count("Sorted 0"), 1u);
  EXPECT_EQ(SortKeysOf(*view_), (std::vector<ULONG>{0x01}));
  file_.Exec("ALTER TABLE TaskBaseAway RENAME TO TaskBase");
}

TEST_F(ViewSortCommandTest, ARequestOvertakenByAManualMoveAppliesNothing) {
  ASSERT_EQ(Sort({0x01}), S_OK);
  const ULONG first = 0;
  ASSERT_EQ(view_->MoveTask(&first, 1, 2), S_OK);
  const Ids moved = IdsOf(*view_);
  ASSERT_TRUE(Delivered());
  EXPECT_EQ(completions_.results.back(), S_OK) << "the client still hears the end of its request";
  EXPECT_EQ(IdsOf(*view_), moved) << "the rows of the older request do not undo the move";
  EXPECT_TRUE(SortKeysOf(*view_).empty());
  EXPECT_EQ(Count("Sorted 0"), 0u);
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(file_.QueryInt("SELECT SortProperty FROM CategoryView WHERE CategoryViewId=" +
                           std::to_string(view_->Id())),
            -1);
}

// The queued command holds the view, with no client holding it either: its
// delivery touches no freed memory (the sanitizer build checks).
TEST_F(ViewSortCommandTest, AViewDestroyedWhileItsSortIsQueuedIsStillThereAtDelivery) {
  const ULONG byName = 0x01;
  ASSERT_EQ(view_->SortTaskAsync(&byName, 1, nullptr, 0), S_OK);
  ASSERT_EQ(category_->DestroyView(QzTessary::CVT_Normal, CCategoryView::kNoTag), S_OK);
  view_ = nullptr;
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(file_.TraceStartingWith("SELECT TaskId,Name FROM").size(), 1u);
}

TEST_F(ViewSortCommandTest, AnActiveViewReSortsANewUnloadedTaskFromItsRow) {
  ASSERT_EQ(view_->SetActive(TRUE), S_OK);
  ASSERT_EQ(Sort({0x01}), S_OK);
  ASSERT_TRUE(Delivered());
  ASSERT_EQ(IdsOf(*view_), (Ids{3, 1, 5, 4, 2}));
  events_.Take();

  AddTask({7, u"", u"b2", u"", 0, 0, 0, 0, 0});
  EXPECT_EQ(IdsOf(*view_), (Ids{3, 1, 5, 4, 2, 7})) << "a new task is appended";
  categories_->UpdateViewOrders();
  EXPECT_TRUE(PumpUntil([&] { return IdsOf(*view_) == Ids{3, 1, 7, 5, 4, 2}; }));
  EXPECT_EQ(Count("Sorted 1"), 1u);
  EXPECT_EQ(SortKeysOf(*view_), (std::vector<ULONG>{0x01}));
}

}  // namespace
}  // namespace tessary::test
