// Task lists of both kinds: order, index, moves, reordering by ids,
// selection, and the batch removal.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "taskmgr/CFrontInsertTaskList.h"
#include "taskmgr/CTaskListHelper.h"
#include "tests/taskmgr/FakeCachedTask.h"

namespace tessary::test {
namespace {

using QzTessary::CFrontInsertTaskList;
using QzTessary::CTaskCacheItem;
using QzTessary::CTaskList;

// Plays the owner that the list asks when ReorderByIds offers a task again. Ids put into rejected
// are refused, and the set may be changed between calls on the same list.
class Owner : public QzTessary::CTaskListHelper {
 public:
  bool IsTaskAccepted(CTaskCacheItem* task) override { return !rejected.contains(task->GetCacheId()); }
  std::set<ULONGLONG> rejected;
};

// Tasks named by one letter; the id of "A" is 1, of "B" 2, and so on.
class CTaskListTest : public ::testing::Test {
 protected:
  // Grows the pool up to the wanted letter, so ids depend on the letter and not on the order of
  // calls: Task('C') on an empty pool makes the ids 1, 2 and 3 and returns the third. Names must
  // be capital letters, since anything below 'A' would wrap to a huge index.
  CTaskCacheItem* Task(char name) {
    size_t at = static_cast<size_t>(name - 'A');
    while (tasks_.size() <= at) tasks_.push_back(FakeCachedTask::Make(tasks_.size() + 1));
    return tasks_[at].Get();
  }
  std::unique_ptr<CTaskList> Make(bool front, const std::string& names) {
    std::unique_ptr<CTaskList> list =
        front ? std::make_unique<CFrontInsertTaskList>(&owner_) : std::make_unique<CTaskList>(&owner_);
    // Insertion is one by one, so a front list ends up reversed: "ABC" reads "CBA" afterwards.
    for (char name : names) list->InsertTask(Task(name));
    return list;
  }
  // The list as letters, after checking that the index agrees with it.
  static std::string Names(const CTaskList& list) {
    std::string names;
    for (uint32_t index = 0; index < list.GetCount(); ++index) {
      CTaskCacheItem* task = list.GetTask(index);
      EXPECT_EQ(list.GetTaskIndex(task), static_cast<int32_t>(index));
      // Undoes the numbering of Task(): id 1 gives 'A' + 1 - 1, which is 'A'. Letters come out for
      // the ids 1 to 26.
      names += static_cast<char>('A' + task->GetCacheId() - 1);
    }
    return names;
  }
  static std::vector<uint32_t> Selected(const CTaskList& list) {
    std::vector<uint32_t> indexes;
    // The indexes come in the order of selection, not in list order. Callers compare the sequence
    // as it stands, so sorting it here would hide errors.
    list.GetSelectedIndexes(&indexes);
    EXPECT_EQ(indexes.size(), list.GetSelectedCount());
    return indexes;
  }

  Owner owner_;
  // The fixture holds the tasks through these pointers, while the lists under test are handed raw
  // ones. A list made in a test body is gone before this vector is destroyed.
  std::vector<FakeCachedTask::Ptr> tasks_;
};

TEST_F(CTaskListTest, InsertingAndRemovingKeepTheIndexRightInBothKinds) {
  for (bool front : {false, true}) {
    SCOPED_TRACE(front ? "front" : "back");
    auto list = Make(front, "ABC");
    EXPECT_EQ(Names(*list), front ? "CBA" : "ABC");
    EXPECT_EQ(list->GetTaskIndex(Task('A')), front ? 2 : 0);
    // InsertTask returns the place the task got: the head for a front list, the old count for a
    // back list.
    EXPECT_EQ(list->InsertTask(Task('D')), front ? 0 : 3);

    CTaskList::Entry removed;
    // With D added the front list reads DCBA, so B stands at 2; the back list reads ABCD, so B
    // stands at 1.
    EXPECT_EQ(list->RemoveTask(Task('B'), &removed), front ? 2 : 1);
    EXPECT_EQ(removed.task, Task('B'));
    EXPECT_EQ(Names(*list), front ? "DCA" : "ACD");
    EXPECT_EQ(list->RemoveTask(Task('B'), &removed), -1);
    EXPECT_EQ(list->GetTaskIndex(Task('B')), -1);
    // Three tasks remain, which makes 3 the first index past the end.
    EXPECT_EQ(list->GetTask(3), nullptr);
    EXPECT_EQ(list->GetEntry(3), nullptr);
  }
}

TEST_F(CTaskListTest, MovedEntriesStandTogetherAtTheTarget) {
  struct Case {
    const char* label;
    std::string before;
    std::vector<int32_t> indexes;
    int32_t target;
    int32_t result;  // -2: any count above 0
    std::string after;
  };
  // Two rows traced. Taking B and F out of ABCDEFG leaves ACDEG, and the pair goes in at index 3:
  // ACD, BF, EG. When the target is itself listed, as with {1, 3} to 3 in ABCDE, D keeps index 3
  // and B is drawn up in front of it, giving ACBDE. A result of 0 means there was nothing to move,
  // -1 that the input was refused; in both cases the order must stay as it was.
  const Case cases[] = {
      {"one entry up", "ABCDEF", {4}, 1, -2, "AEBCDF"},
      {"one entry down", "ABCDEF", {1}, 4, -2, "ACDEBF"},
      {"a block around the target", "ABCDEFG", {1, 5}, 3, -2, "ACDBFEG"},
      {"the block keeps the given order", "ABCDEFG", {5, 1}, 3, -2, "ACDFBEG"},
      {"the target is listed", "ABCDE", {1, 3}, 3, -2, "ACBDE"},
      {"onto its own index", "ABCDE", {2}, 2, 0, "ABCDE"},
      {"a target past the end", "ABC", {0}, 3, -1, "ABC"},
      {"an index past the end", "ABC", {3}, 0, -1, "ABC"},
      {"an index given twice", "ABC", {0, 0}, 2, -1, "ABC"},
      {"no index", "ABC", {}, 1, 0, "ABC"},
  };
  for (bool front : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (front ? " (front)" : ""));
      auto list = Make(false, c.before);
      if (front) {  // the same order in a front-inserting list
        // Front insertion reverses its input, so the names go in backwards: "CBA" inserted at the
        // front reads ABC. The same table then serves both kinds.
        list = Make(true, std::string(c.before.rbegin(), c.before.rend()));
      }
      int32_t result = list->MoveTasks(c.indexes.data(), static_cast<uint32_t>(c.indexes.size()), c.target);
      if (c.result == -2) {
        // The table fixes the resulting order but leaves the exact count open, so a positive value
        // is enough here.
        EXPECT_GT(result, 0);
      } else {
        EXPECT_EQ(result, c.result);
      }
      EXPECT_EQ(Names(*list), c.after);
    }
  }
}

TEST_F(CTaskListTest, IdsAreWrittenOnlyIntoABufferLargeEnough) {
  auto list = Make(false, "CAB");
  ULONGLONG ids[3] = {};
  // The count goes in as the room in the buffer and comes back as the number of ids. Room for 2
  // with three tasks fails, reports 3 and leaves the buffer untouched, so a caller can size it and
  // ask again.
  uint32_t count = 2;
  EXPECT_EQ(list->GetTaskIds(ids, &count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids[0], 0u);
  count = 3;
  EXPECT_EQ(list->GetTaskIds(ids, &count), 1u);
  EXPECT_EQ(std::vector<ULONGLONG>(ids, ids + 3), (std::vector<ULONGLONG>{3, 1, 2}));

  auto empty = Make(false, "");
  count = 0;
  // With no ids to write, a null buffer with zero room counts as large enough.
  EXPECT_EQ(empty->GetTaskIds(nullptr, &count), 1u);
  EXPECT_EQ(count, 0u);
}

TEST_F(CTaskListTest, ReorderingPlacesNamedIdsAndOffersTheRestAgain) {
  const ULONGLONG order[] = {3, 1, 9, 3};  // an unknown id and a repeat are skipped
  for (bool front : {false, true}) {
    SCOPED_TRACE(front ? "front" : "back");
    // The names are chosen so that both kinds start out as ABC.
    auto list = Make(front, front ? "CBA" : "ABC");
    EXPECT_EQ(list->ReorderByIds(order, 0), 1u);
    // C and A are placed by the order, and the unnamed B is then inserted the way the list
    // inserts: at the end of a back list (CAB), at the head of a front list (BCA).
    EXPECT_EQ(Names(*list), front ? "BCA" : "CAB");
    EXPECT_TRUE(list->IsOrderValid());
  }

  auto list = Make(false, "ABCD");
  const uint32_t selectBD[] = {1, 3};
  list->SelectTasks(CTaskList::kSelect, selectBD, 2);
  // The refusal is set after the tasks are in, so it first matters when ReorderByIds offers the
  // unnamed B and D again.
  owner_.rejected = {4};
  const ULONGLONG only[] = {1, 3};
  list->ReorderByIds(only, 0);
  EXPECT_EQ(Names(*list), "ACB");  // D was refused by the owner
  // Entry 2 is B. It was selected before, but being inserted again costs it the selection; D's
  // selection left the list with D.
  EXPECT_EQ(list->GetEntry(2)->selectionOrder, 0u);
  EXPECT_EQ(list->GetSelectedCount(), 0u);
}

TEST_F(CTaskListTest, AnOrderThatComesBeforeItsTasksIsAppliedLater) {
  auto list = Make(false, "");
  const ULONGLONG order[] = {2, 3, 1};
  // With no tasks to place, the order is kept as the id snapshot, which RestoreIdSnapshot applies
  // once the tasks have arrived.
  EXPECT_EQ(list->ReorderByIds(order, 0), 1u);
  EXPECT_EQ(list->GetCount(), 0u);
  for (char name : std::string("ABC")) list->InsertTask(Task(name));
  EXPECT_EQ(list->RestoreIdSnapshot(), 1u);
  EXPECT_EQ(Names(*list), "BCA");
  // A restore uses the snapshot up, so the second one has nothing to apply.
  EXPECT_EQ(list->RestoreIdSnapshot(), 0u);

  EXPECT_EQ(list->TakeIdSnapshot(), 3u);
  // Index 2 of BCA is A; moving it to the head gives ABC, which the snapshot must turn back into
  // BCA.
  const int32_t first[] = {2};
  list->MoveTasks(first, 1, 0);
  EXPECT_EQ(list->RestoreIdSnapshot(), 1u);
  EXPECT_EQ(Names(*list), "BCA");
  list->TakeIdSnapshot();
  list->ClearIdSnapshot();
  EXPECT_EQ(list->RestoreIdSnapshot(), 0u);
}

TEST_F(CTaskListTest, SelectionFollowsTheModesAndRemembersItsOrder) {
  auto list = Make(false, "ABCDE");
  const uint32_t first[] = {0, 1};
  const uint32_t third[] = {2};
  const uint32_t bad[] = {7};
  // The return value tells whether the set of selected entries changed, not whether the call was
  // accepted.
  EXPECT_EQ(list->SelectTasks(CTaskList::kSelect, first, 2), 1u);
  EXPECT_EQ(list->SelectTasks(CTaskList::kSelectOnly, third, 1), 1u);
  EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{2}));

  // The selection order is now 2, 0, 1. Selecting 2 again puts it last, so the indexes read 0, 1,
  // 2 although the set is the same and the call returns 0.
  list->SelectTasks(CTaskList::kSelect, first, 2);
  EXPECT_EQ(list->SelectTasks(CTaskList::kSelect, third, 1), 0u);  // only a new order
  EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(list->SelectTasks(CTaskList::kUnselect, first, 2), 1u);
  EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{2}));

  // kAllEntries with a null array means the whole list, so the toggle drops 2 and takes up the
  // other four.
  EXPECT_EQ(list->SelectTasks(CTaskList::kToggle, nullptr, CTaskList::kAllEntries), 1u);
  EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{0, 1, 3, 4}));
  // A null array with an ordinary count names no entries, even though 5 equals the size of the
  // list; kAllEntries is needed to reach them.
  EXPECT_EQ(list->SelectTasks(CTaskList::kToggle, nullptr, 5), 0u);
  EXPECT_EQ(list->SelectTasks(CTaskList::kToggleOnly, third, 1), 1u);
  EXPECT_EQ(Selected(*list), (std::vector<uint32_t>{2}));
  EXPECT_EQ(list->SelectTasks(5, third, 1), 0u);
  EXPECT_EQ(list->SelectTasks(CTaskList::kSelect, bad, 1), 0u);
  // The null array again names nothing, but this mode first drops what is selected, so the call
  // clears the selection and reports a change.
  EXPECT_EQ(list->SelectTasks(CTaskList::kSelectOnly, nullptr, 5), 1u);
  EXPECT_EQ(list->GetSelectedCount(), 0u);

  list->SelectTasks(CTaskList::kSelect, third, 1);
  CTaskList::Entry removed;
  list->RemoveTask(Task('C'), &removed);
  // The entry handed back still carries its selection order, which lets the caller see that a
  // selected task was removed, while the list's own count has already dropped to 0.
  EXPECT_NE(removed.selectionOrder, 0u);
  EXPECT_EQ(list->GetSelectedCount(), 0u);
}

TEST_F(CTaskListTest, UnreadTasksAreCounted) {
  auto list = Make(false, "ABC");
  // The flag is set on B after the insertion, so a count fixed at insertion time would give 3.
  tasks_[1]->userRead = true;
  EXPECT_EQ(list->GetUnreadCount(), 2u);
}

TEST_F(CTaskListTest, PositionsStayRightThroughMixedChurnInBothKinds) {
  // Removals leave index values behind that lookups must correct; a model
  // vector checked after every step shows any position found wrong.
  constexpr size_t kTasks = 300;
  // The pool is declared outside the loop over the kinds, so the tasks outlive both lists.
  std::vector<FakeCachedTask::Ptr> pool;
  for (size_t k = 0; k < kTasks; ++k) pool.push_back(FakeCachedTask::Make(k + 1));
  for (bool front : {false, true}) {
    SCOPED_TRACE(front ? "front" : "back");
    std::unique_ptr<CTaskList> list = Make(front, "");
    std::vector<CTaskCacheItem*> model;     // the expected order
    std::vector<CTaskCacheItem*> selected;  // in the order of selection
    std::vector<CTaskCacheItem*> outside;   // not listed
    for (const auto& task : pool) outside.push_back(task.Get());
    // A fixed seed makes a failing step come up again on the next run, and the traces name the
    // kind and the step.
    std::mt19937 random(7);
    // The size must not be 0, because size - 1 would wrap. The branches below see to that: an
    // empty model leads to an insertion, and then the whole pool is outside.
    auto pick = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
    for (int step = 0; step < 4000; ++step) {
      SCOPED_TRACE(step);
      uint32_t action = std::uniform_int_distribution<uint32_t>(0, 9)(random);
      // When nothing is left outside, the actions 0 to 3 fall through to the removal branch.
      if (model.empty() || (action < 4 && !outside.empty())) {  // insert
        size_t at = pick(outside.size());
        CTaskCacheItem* task = outside[at];
        outside.erase(outside.begin() + static_cast<ptrdiff_t>(at));
        EXPECT_EQ(list->InsertTask(task), front ? 0 : static_cast<int32_t>(model.size()));
        model.insert(front ? model.begin() : model.end(), task);
      } else if (action < 7) {  // remove one, or a few at once
        size_t at = pick(model.size());
        CTaskCacheItem* task = model[at];
        if (action == 6) {
          // The second pointer is either a task that is not listed or the same task again, so the
          // batch must count one removal in both cases.
          CTaskCacheItem* both[] = {task, outside.empty() ? task : outside.front()};
          EXPECT_EQ(list->RemoveTasks(both), 1u);
        } else {
          CTaskList::Entry removed;
          EXPECT_EQ(list->RemoveTask(task, &removed), static_cast<int32_t>(at));
          EXPECT_EQ(removed.task, task);
        }
        model.erase(model.begin() + static_cast<ptrdiff_t>(at));
        std::erase(selected, task);
        outside.push_back(task);
      } else if (action == 7) {  // move one entry
        int32_t from = static_cast<int32_t>(pick(model.size()));
        int32_t target = static_cast<int32_t>(pick(model.size()));
        list->MoveTasks(&from, 1, target);
        CTaskCacheItem* task = model[from];
        model.erase(model.begin() + from);
        // Erasing first and inserting at the target matches MoveTasks for one entry: B from 1 to 4
        // in ABCDEF leaves ACDEF and then gives ACDEBF.
        model.insert(model.begin() + target, task);
      } else if (action == 8) {  // select one
        uint32_t at = static_cast<uint32_t>(pick(model.size()));
        list->SelectTasks(CTaskList::kSelect, &at, 1);
        // Selecting an entry again moves it to the end of the selection order, so the model drops
        // it before adding it.
        std::erase(selected, model[at]);
        selected.push_back(model[at]);
      } else if (step % 50 == 9) {  // reorder the whole list
        std::shuffle(model.begin(), model.end(), random);
        std::vector<ULONGLONG> ids;
        for (CTaskCacheItem* task : model) ids.push_back(task->GetCacheId());
        // The ids name every listed task, so none is inserted again and the selection must
        // survive; that is why selected is left alone here.
        list->ReorderByIds(ids, 0);
      }
      ASSERT_EQ(list->GetCount(), model.size());
      for (size_t at = 0; at < model.size(); ++at) {
        ASSERT_EQ(list->GetTask(static_cast<uint32_t>(at)), model[at]);
        // Both directions are checked, index to task and task to index, since a wrong index value
        // may leave the order itself intact.
        ASSERT_EQ(list->GetTaskIndex(model[at]), static_cast<int32_t>(at));
      }
      for (CTaskCacheItem* task : outside) ASSERT_EQ(list->GetTaskIndex(task), -1);
      std::vector<CTaskCacheItem*> selectedNow;
      for (uint32_t at : Selected(*list)) selectedNow.push_back(list->GetTask(at));
      ASSERT_EQ(selectedNow, selected);
    }
  }
}

TEST_F(CTaskListTest, LargeListsReorderAndLoseManyTasksInLinearTime) {
  // Quadratic work here (a search per id, a shift per removal) would run
  // for minutes and hit the test's timeout.
  constexpr size_t kCount = 200000;
  // Declared before the list so that the tasks are destroyed after it.
  std::vector<FakeCachedTask::Ptr> many;
  CTaskList list(&owner_);
  for (size_t k = 0; k < kCount; ++k) {
    many.push_back(FakeCachedTask::Make(k + 1));
    list.InsertTask(many.back().Get());
  }
  std::vector<ULONGLONG> reversed;
  for (size_t k = kCount; k > 0; --k) reversed.push_back(k);
  list.ReorderByIds(reversed, 0);
  EXPECT_EQ(list.GetTask(0)->GetCacheId(), kCount);
  // Id 1 was first and is last after the reversal, at index 199999.
  EXPECT_EQ(list.GetTaskIndex(many[0].Get()), static_cast<int32_t>(kCount - 1));

  std::vector<CTaskCacheItem*> odd;
  // Steps over every second place; as ids are the place plus one, these tasks have the odd ids 1,
  // 3, 5 and so on.
  for (size_t k = 0; k < kCount; k += 2) odd.push_back(many[k].Get());
  const uint32_t all[] = {0, 1, 2, 3};
  // The first four entries have the ids 200000, 199999, 199998 and 199997. Two of them are odd and
  // go in the batch, which leaves two selected.
  list.SelectTasks(CTaskList::kSelect, all, 4);
  EXPECT_EQ(list.RemoveTasks(odd), kCount / 2);
  EXPECT_EQ(list.GetCount(), kCount / 2);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  EXPECT_EQ(list.GetTaskIndex(many[0].Get()), -1);
  // Id 2 is the smallest id left and so closes the list, at index 99999.
  EXPECT_EQ(list.GetTaskIndex(many[1].Get()), static_cast<int32_t>(kCount / 2 - 1));
  EXPECT_EQ(list.GetTask(0)->GetCacheId(), kCount);
}

}  // namespace
}  // namespace tessary::test
