// The stepped sort of a large view: runs sorted apart and merged must give
// the order one sort gives, an overtaken job must leave the newer order
// alone, and tasks that leave or join the view while it runs must neither
// be read after they went nor be lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "category/sort/CViewSortJob.h"
#include "category/sort/SortKeyTable.h"
#include "category/sort/TaskNameOrder.h"
#include "category/view/CategoryViewType.h"
#include "tests/category/view/ViewTestSite.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace tessary::test {
namespace {

using QzTessary::CCategoryView;
using QzTessary::CCategoryViewSortProperty;
using QzTessary::CTaskBasic;
using QzTessary::CViewSortJob;
using Ids = std::vector<ULONGLONG>;

// Three full runs and a short one, so every merge pass has an odd pair.
constexpr size_t kTasks = 3 * CViewSortJob::kRunLength + 123;

// Unique names of CJK ideographs and ASCII letters, in no particular order.
std::u16string NameOf(std::mt19937& random, size_t index) {
  std::u16string name;
  for (int length = 1 + static_cast<int>(random() % 4); length > 0; --length) {
    name.push_back(random() % 2 == 0 ? static_cast<char16_t>(0x4E00 + random() % 0x51A6)
                                     : static_cast<char16_t>(u'a' + random() % 26));
  }
  const std::string suffix = std::to_string(index);
  return name + std::u16string(suffix.begin(), suffix.end());
}

class CViewSortJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(owner_.CreateView(QzTessary::CVT_Normal, CCategoryView::kNoTag, u"", u"", view_), S_OK);
    std::mt19937 random(7);
    for (size_t index = 0; index < kTasks; ++index) Add(NameOf(random, index));
  }
  void TearDown() override {
    for (size_t id = 1; id <= tasks_.Count(); ++id) tasks_[id]->SetMain(nullptr);
  }
  CTaskBasic* Add(const std::u16string& name) {
    CTaskBasic* task = tasks_.Add(QzTessary::TS_Stopped);
    auto* main = new TestTask;
    main->GetMainData().Name = name;
    task->SetMain(main);
    names_.push_back(name);
    owner_.NotifyTaskChanged(task, CTaskBasic::kChangeStatus);
    return task;
  }
  // The ids of `ids` in name order (names are unique).
  Ids ByName(Ids ids) const {
    std::sort(ids.begin(), ids.end(), [this](ULONGLONG a, ULONGLONG b) {
      return QzTessary::CompareTaskNames(names_[a - 1], names_[b - 1]) < 0;
    });
    return ids;
  }
  std::unique_ptr<CViewSortJob> NameJob(ULONG key = 0x01) {
    auto job = CViewSortJob::FromView(*view_, CCategoryViewSortProperty(&key, 1));
    job->SetDone([this](bool applied) { done_.push_back(applied); });
    return job;
  }
  static void StepTimes(CViewSortJob& job, int steps) {
    for (int step = 0; step < steps; ++step) ASSERT_TRUE(job.Step());
  }

  ViewTestSite site_;
  QzTessary::CCategoryViewOwner owner_{&site_, nullptr};
  platform::ComPtr<CCategoryView> view_;
  ViewTasks tasks_;
  std::vector<std::u16string> names_;
  std::vector<bool> done_;
};

TEST_F(CViewSortJobTest, RunsSortedApartAndMergedGiveTheOrderOfOneSort) {
  const Ids ascending = ByName(IdsOf(*view_));
  struct Case {
    const char* label;
    ULONG key;
    Ids expected;
  };
  const Case cases[] = {
      {"by name", 0x01, ascending},
      {"by name, descending", 0x81, Ids(ascending.rbegin(), ascending.rend())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    done_.clear();
    auto job = NameJob(c.key);
    ASSERT_FALSE(job->IsSmall());
    int steps = 0;
    while (job->Step()) ++steps;
    job->Finish();
    EXPECT_GT(steps, 10) << "a large view takes many short steps";
    EXPECT_EQ(done_, std::vector<bool>{true});
    EXPECT_EQ(IdsOf(*view_), c.expected);
    EXPECT_EQ(SortKeysOf(*view_), std::vector<ULONG>{c.key});
  }
}

// A re-sort must not shuffle tasks whose keys tie, nor announce an order
// that did not change.
TEST_F(CViewSortJobTest, TiesKeepTheirOrderAndAnUnchangedOrderIsNoChange) {
  const ULONG last = static_cast<ULONG>(kTasks - 1);
  ASSERT_EQ(view_->MoveTask(&last, 1, 0), S_OK);  // an order that is not by id
  const Ids before = IdsOf(*view_);
  const ULONG byStatus = 0x0A;  // every task is stopped: all tie
  auto job = CViewSortJob::FromView(*view_, CCategoryViewSortProperty(&byStatus, 1));
  job->SetDone([this](bool reordered) { done_.push_back(reordered); });
  job->RunToEnd();
  EXPECT_EQ(IdsOf(*view_), before);
  EXPECT_EQ(done_, std::vector<bool>{false});

  NameJob()->RunToEnd();
  NameJob()->RunToEnd();
  EXPECT_EQ(done_, (std::vector<bool>{false, true, false})) << "sorted once, then already in order";
}

// The periodic re-sort of an active view goes through the stepped sort too,
// and announces the change it made.
TEST_F(CViewSortJobTest, ALargeActiveViewReSortsWhenANameChanges) {
  NameJob()->RunToEnd();
  ASSERT_EQ(view_->SetActive(TRUE), S_OK);
  site_.log.Take();
  CTaskBasic* renamed = tasks_[kTasks / 2];
  renamed->GetMain()->GetMainData().Name.clear();  // the empty name comes first
  owner_.NotifyTaskChanged(renamed, QzTessary::GetSortKeyInfo(QzTessary::SK_Name).fieldMask);
  owner_.UpdateViewOrders();
  EXPECT_EQ(IdsOf(*view_).front(), renamed->GetTaskId());
  const std::vector<std::string> events = site_.log.Take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "Sorted 1"), 1);
}

TEST_F(CViewSortJobTest, AnOvertakenJobAppliesNothingAndStillFinishes) {
  auto job = NameJob();
  job->FollowSortGeneration(view_->SortGeneration());
  StepTimes(*job, 8);
  const ULONG last = static_cast<ULONG>(kTasks - 1);
  ASSERT_EQ(view_->MoveTask(&last, 1, 0), S_OK);
  const Ids moved = IdsOf(*view_);
  job->RunToEnd();
  EXPECT_EQ(done_, std::vector<bool>{false});
  EXPECT_EQ(IdsOf(*view_), moved);
  EXPECT_TRUE(SortKeysOf(*view_).empty());
}

TEST_F(CViewSortJobTest, TasksThatLeaveOrJoinWhileItRunsAreNeitherReadNorLost) {
  struct Case {
    const char* label;
    ULONGLONG leaving;
    bool beforeApplying;  // else early, among the first steps
  };
  const Case cases[] = {
      {"early", 17, false},
      {"between the look-up of places and the applying", 18, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Ids sorted;
    for (ULONGLONG id : IdsOf(*view_)) {
      if (id != c.leaving) sorted.push_back(id);
    }
    auto job = NameJob();
    if (c.beforeApplying) {
      while (!job->IsNextStepLong()) ASSERT_TRUE(job->Step());
    } else {
      StepTimes(*job, 8);
    }
    CTaskBasic* leaving = tasks_[c.leaving];
    owner_.RemoveTask(leaving);
    leaving->SetMain(nullptr);  // what the job gathered of it is gone
    CTaskBasic* joining = Add(u"a" + std::u16string(c.label, c.label + 1));
    job->RunToEnd();
    Ids expected = ByName(sorted);
    expected.push_back(joining->GetTaskId());  // after the sorted ones, as a new task comes
    EXPECT_EQ(IdsOf(*view_), expected);
  }
}

}  // namespace
}  // namespace tessary::test
