// The view filters against one table of tasks, kept twice: as task records in
// memory and as TaskBase rows of a real database. For every view type and
// scope the in-memory decision and the SQL condition must pick the same
// tasks; a difference means a view and its sort or search queries disagree.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "category/view/CCategoryViewAggregateFilterItem.h"
#include "category/view/CCategoryViewCategoryFilterItem.h"
#include "category/view/CCategoryView.h"
#include "category/view/CCategoryViewFilter.h"
#include "category/view/CategoryViewType.h"
#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "task/CTaskBasic.h"
#include "tests/category/CategoryStoreFixture.h"
#include "tests/category/view/ViewTestSite.h"

namespace tessary::test {
namespace {

using QzTessary::CCategory;
using QzTessary::CCategoryViewFilter;
using QzTessary::CTaskBasic;

// The recycle time stored for background tasks. It has to equal what $MOCK_VALUE$ stands for in
// the filter's condition; otherwise the recycle bin's SQL would pick those rows while the
// in-memory filter refuses them.
constexpr int64_t kMockValue = -1;

// Statement 187 with the filter's condition; the ids it returns.
class SelectIdsCommand : public QzGlobal::CSimpleStorageStatementSerialCommand {
 public:
  // The condition is an SQL expression, so it goes in as statement text rather than as a bound
  // value. `ids` and `done` belong to the caller, who must keep them alive until the command
  // completes.
  SelectIdsCommand(const std::u16string& condition, std::set<int64_t>* ids, bool* done) : ids_(ids), done_(done) {
    auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(187);
    parameter->SetTextParameter(1, u"Status");
    parameter->SetTextParameter(2, condition);
    AppendStatementParameter(std::move(parameter));
  }

 protected:
  // Column 0 is the task id. Collecting into a set leaves row order out of the comparison.
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override {
    for (size_t i = 0; i < parameter->GetResultRowCount(); ++i) ids_->insert(parameter->GetResultRow(i)->GetInt64(0));
    return TRUE;
  }
  // Raising the flag is what ends the wait in Select, so it is set on failure too; a failed
  // statement then shows as a failed check instead of a hang.
  void OnComplete(HRESULT result) override {
    EXPECT_EQ(result, S_OK);
    *done_ = true;
  }

 private:
  std::set<int64_t>* const ids_;
  bool* const done_;
};

// The three recycle states as AddTask writes them: kOut has neither flag and time 0, kIn has the
// recycle flag and a large time, kBackground has the background flag and kMockValue.
enum class Recycle { kOut, kIn, kBackground };

// With a task manager: a change of a category's privacy walks its tasks.
class CCategoryViewFilterTest : public CategoryTaskStoreTest {
 protected:
  // One task in memory and as a row; `owner` null leaves it without category
  // while its row names `storedCategoryId`.
  void AddTask(uint32_t status, Recycle recycle, CCategory* owner, int32_t storedCategoryId) {
    platform::ComPtr<CTaskBasic> task;
    ASSERT_EQ(CTaskBasic::Create(task), S_OK);
    // The same id goes to the record and to the row, which is what lets the two result sets be
    // compared. The counter is not reset within a test, so clearing tasks_ cannot lead to a
    // repeated key.
    const int64_t id = ++lastId_;
    task->SetTaskId(static_cast<uint64_t>(id));
    task->SetStatusField(status);
    task->SetInRecycleFlag(recycle == Recycle::kIn);
    task->SetBackgroundFlag(recycle == Recycle::kBackground);
    // The record's owner and the row's category id are set independently. That allows a row that
    // names a category no longer there while its record has no owner.
    if (owner != nullptr) task->SetOwnerSilently(static_cast<ICategory*>(owner));
    // In the bin, the time just has to differ from 0 and from kMockValue. The value is made 64
    // bits wide before the shift, since the product does not fit in 32.
    const int64_t recycleTime = recycle == Recycle::kIn ? (int64_t{1700000000} << 24) : recycle == Recycle::kOut ? 0 : kMockValue;
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(file_.Handle(),
                                 "INSERT INTO TaskBase(TaskId, Type, Status, CategoryId, RemovingToRecycleTime) "
                                 "VALUES(?1, 1, ?2, ?3, ?4)",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_bind_int(insert, 2, static_cast<int>(status));
    sqlite3_bind_int(insert, 3, storedCategoryId);
    sqlite3_bind_int64(insert, 4, recycleTime);
    // An INSERT yields no rows, so one step must report SQLITE_DONE.
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    tasks_.push_back(task);
  }

  // The command writes into this function's locals, so it must pump until the command has
  // completed before it returns.
  std::set<int64_t> Select(const CCategoryViewFilter& filter) {
    std::set<int64_t> ids;
    bool done = false;
    EXPECT_EQ(manager_->ExecuteCommand(std::make_unique<SelectIdsCommand>(filter.BuildCondition(), &ids, &done)), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    return ids;
  }
  // The in-memory side of the comparison: asks the filter about every record kept so far and
  // returns ids in the same form as Select.
  std::set<int64_t> Accepted(const CCategoryViewFilter& filter) {
    std::set<int64_t> ids;
    for (const auto& task : tasks_) {
      if (filter.Accept(*task)) ids.insert(static_cast<int64_t>(task->GetTaskId()));
    }
    return ids;
  }

  std::vector<platform::ComPtr<CTaskBasic>> tasks_;
  int64_t lastId_ = 0;
};

TEST_F(CCategoryViewFilterTest, MemoryAndSqlPickTheSameTasksForEveryTypeAndScope) {
  userId_ = u"owner";
  // The three kinds of owner: public, private through its own user name, and private because it
  // lies below a private category.
  CCategory* shared = Create(Root());
  CCategory* privateOne = Create(Root());
  ASSERT_EQ(privateOne->SetUserName(u"owner"), S_OK);
  CCategory* belowPrivate = Create(privateOne);
  // Lets the work queued by these category changes finish before tasks are added and queries run.
  ASSERT_TRUE(PumpUntilIdle());

  struct Owner {
    CCategory* category;
    int32_t storedId;
  };
  // Five owners, ten statuses and three recycle states give 5 * 10 * 3 = 150 tasks. The first two
  // owners look alike in memory and differ in the stored id, so the SQL must treat -1 and 99 the
  // same way.
  const Owner owners[] = {
      {nullptr, -1},  // no category
      {nullptr, 99},  // a row naming a category that is gone
      {shared, static_cast<int32_t>(shared->Id())},
      {privateOne, static_cast<int32_t>(privateOne->Id())},
      {belowPrivate, static_cast<int32_t>(belowPrivate->Id())},
  };
  const uint32_t storedStatuses[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10};
  for (const Owner& owner : owners) {
    for (uint32_t status : storedStatuses) {
      for (Recycle recycle : {Recycle::kOut, Recycle::kIn, Recycle::kBackground}) {
        AddTask(status, recycle, owner.category, owner.storedId);
      }
    }
  }

  struct Scope {
    const char* label;
    CCategory* category;  // null: every public category
  };
  const Scope scopes[] = {
      {"aggregate", nullptr}, {"shared category", shared}, {"private category", privateOne},
      {"below private", belowPrivate}};
  // Type 5 adds no condition of its own, which leaves the scope item as the sole restriction.
  for (uint32_t type = 0; type <= 5; ++type) {
    for (const Scope& scope : scopes) {
      SCOPED_TRACE(std::string(scope.label) + ", type " + std::to_string(type));
      auto filter = CCategoryViewFilter::Create(type);
      // Each filter gets exactly one scope item: either a single category or every public one.
      if (scope.category != nullptr) {
        filter->AddItem(std::make_unique<QzTessary::CCategoryViewCategoryFilterItem>(scope.category->Id()));
      } else {
        filter->AddItem(std::make_unique<QzTessary::CCategoryViewAggregateFilterItem>());
      }
      std::set<int64_t> inMemory = Accepted(*filter);
      EXPECT_EQ(inMemory, Select(*filter));
      // Two empty sets are equal as well, so the types that must match something here are also
      // checked for a result. CVT_PreDownload and type 5 are held to equality alone.
      if (type <= QzTessary::CVT_RecycleBin && type != QzTessary::CVT_PreDownload) {
        EXPECT_FALSE(inMemory.empty());
      }
    }
  }
}

// The views that span every category hold what their SQL selects after a
// category turns private or ordinary, by its user name or by a move; a view
// that kept a task the SQL now excludes would hand a private task to anyone.
TEST_F(CCategoryViewFilterTest, SpanningViewsFollowACategoryThatTurnsPrivateOrOrdinary) {
  userId_ = u"owner";
  enum class Change { kUserName, kMove };
  struct Case {
    const char* label;
    Change change;
    bool privateBefore;
  };
  const Case cases[] = {
      {"a user name set", Change::kUserName, false},
      {"the user name cleared", Change::kUserName, true},
      {"moved under a private category", Change::kMove, false},
      {"moved out from under a private category", Change::kMove, true},
  };
  // Categories are new in each round, but tasks and the manager's views carry over. `mine`
  // therefore singles out the tasks of the current round.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    CCategory* privateOne = Create(Root());
    ASSERT_EQ(privateOne->SetUserName(u"owner"), S_OK);
    const bool moves = test.change == Change::kMove;
    // Builds the starting state: for a move, privacy comes from the parent chosen here; for a user
    // name, it comes from the name set just below.
    CCategory* moving = Create(moves && test.privateBefore ? privateOne : Root());
    if (!moves && test.privateBefore) {
      ASSERT_EQ(moving->SetUserName(u"owner"), S_OK);
    }
    std::set<ULONGLONG> mine;
    // One status for each narrower view: the stopped task belongs in the unfinished view and the
    // succeeded one in the finished view, so each of the three types checked below has a task to
    // gain or lose.
    for (uint32_t status : {QzTessary::TS_Stopped, QzTessary::TS_Succeeded}) {
      // An ASSERT inside AddTask leaves only AddTask. Without this wrapper the loop would go on
      // and register whatever task happened to be last.
      ASSERT_NO_FATAL_FAILURE(AddTask(status, Recycle::kOut, moving, static_cast<int32_t>(moving->Id())));
      ASSERT_TRUE(taskMgr_.RegisterTask(tasks_.back().Get()));
      // Puts the task into the views under the category's starting privacy, so the change below
      // has something to take out or bring in.
      categories_->OnTaskChanged(tasks_.back().Get(), CTaskBasic::kChangeStatus);
      mine.insert(tasks_.back()->GetTaskId());
    }
    if (moves) {
      ICategory* list[] = {moving};
      // Inserting the category under its new parent is the move: to the root if it was private
      // before, otherwise below privateOne.
      ASSERT_EQ((test.privateBefore ? Root() : privateOne)->InsertChild(list, 1, 0), S_OK);
    } else {
      ASSERT_EQ(moving->SetUserName(test.privateBefore ? u"" : u"owner"), S_OK);
    }
    ASSERT_TRUE(PumpUntilIdle());
    for (ULONG type : {QzTessary::CVT_Normal, QzTessary::CVT_Unfinished, QzTessary::CVT_Finished}) {
      ICategoryView* view = nullptr;
      ASSERT_EQ(categories_->GetAggregateCategoryView(type, QzTessary::CCategoryView::kNoTag, &view), S_OK);
      QzTessary::CCategoryView* aggregate = QzTessary::CCategoryView::FromInterface(view);
      // The view reports unsigned ids, which are copied into a signed set to compare with Select.
      const std::vector<ULONGLONG> held = IdsOf(*aggregate);
      std::set<int64_t> inMemory(held.begin(), held.end());
      EXPECT_EQ(inMemory, Select(aggregate->Filter())) << "type " << type;
      const bool holdsMine = std::any_of(held.begin(), held.end(), [&](ULONGLONG id) { return mine.count(id) != 0; });
      // Each change reverses privacy: a category that was private is ordinary now and its tasks
      // must appear, and one that was ordinary must have lost them.
      EXPECT_EQ(holdsMine, test.privateBefore) << "type " << type;
      view->Release();
    }
  }
}

TEST_F(CCategoryViewFilterTest, EachTaskLandsInTheTypesItsStatusAndRecycleStateName) {
  struct Case {
    const char* label;
    uint32_t status;
    Recycle recycle;
    std::set<uint32_t> types;  // the types 0..4 whose filter accepts it
  };
  const Case cases[] = {
      {"running, outside the bin", QzTessary::TS_Started, Recycle::kOut, {0, 2}},
      {"waiting, outside the bin", QzTessary::TS_StartWaiting, Recycle::kOut, {0, 2}},
      {"succeeded in the bin is only in the bin", QzTessary::TS_Succeeded, Recycle::kIn, {4}},
      {"seeding is finished", QzTessary::TS_Seeding, Recycle::kOut, {0, 3}},
      {"unknown status is normal only", QzTessary::TS_Unknown, Recycle::kOut, {0}},
      {"a background task is in no view", QzTessary::TS_Stopped, Recycle::kBackground, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Leaves the case's task as the last and only one held; the next call gives it a fresh id.
    tasks_.clear();
    AddTask(c.status, c.recycle, nullptr, -1);
    std::set<uint32_t> types;
    for (uint32_t type = 0; type <= QzTessary::CVT_RecycleBin; ++type) {
      // No scope item is added, so the type's own conditions decide alone. A seeding task outside
      // the bin, for example, passes types 0 and 3 and fails 2 and 4.
      if (CCategoryViewFilter::Create(type)->Accept(*tasks_.back())) types.insert(type);
    }
    EXPECT_EQ(types, c.types);
  }
}

// Needs no fixture: it compares text and runs no SQL.
TEST(CCategoryViewFilterTextTest, ConditionsJoinTheNonEmptyItemsInOrder) {
  auto finished = CCategoryViewFilter::Create(QzTessary::CVT_Finished);
  finished->AddItem(std::make_unique<QzTessary::CCategoryViewCategoryFilterItem>(7));
  // Each item has its own parentheses. AND binds tighter than OR, so without them a seeding task
  // of category 7 would pass even from inside the bin.
  EXPECT_EQ(finished->BuildCondition(),
            u"(RemovingToRecycleTime=0) AND (Status=$TS_Succeeded$ OR Status=$TS_Seeding$) AND (CategoryId=7)");
  // With no item to join, the condition is a constant true, so the statement that takes it still
  // has a valid expression.
  EXPECT_EQ(CCategoryViewFilter::Create(5)->BuildCondition(), u"1");
  EXPECT_EQ(CCategoryViewFilter::Create(QzTessary::CVT_RecycleBin)->BuildCondition(),
            u"(RemovingToRecycleTime<>0 AND RemovingToRecycleTime<>$MOCK_VALUE$)");
}

}  // namespace
}  // namespace tessary::test
