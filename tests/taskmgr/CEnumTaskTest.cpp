// The task enumerator: Next, Skip, Reset and Clone over a snapshot.

#include <gtest/gtest.h>

#include <vector>

#include "taskmgr/CEnumTask.h"
#include "tessary/ResultCodes.h"
#include "tests/taskmgr/FakeCachedTask.h"

namespace tessary::test {
namespace {

using QzTessary::CEnumTask;

// Checks the enumerator against three fake tasks with the ids 1, 2 and 3, added in that order. The
// Next helper calls the real Next, turns the returned pointers into ids and gives their references
// back, so a test can compare a result code and an id list in one line. The cursor is the state
// under test: reads and skips move it, Reset takes it back to the start, and rejected calls must
// leave it where it was.
class CEnumTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CEnumTask::Create(enumerator_), S_OK);
    for (ULONGLONG id : {1, 2, 3}) {
      tasks_.push_back(FakeCachedTask::Make(id));
      enumerator_->AddItem(tasks_.back()->GetCacheUnknown());
    }
  }

  // Next(count): its result and the ids handed out.
  std::pair<HRESULT, std::vector<ULONGLONG>> Next(IEnumTask* enumerator, ULONG count) {
    // Slots have to be null on entry, because Next refuses an array in which one is already
    // filled.
    std::vector<ITaskBasic*> items(count, nullptr);
    ULONG fetched = 99;
    HRESULT result = enumerator->Next(count, items.data(), &fetched);
    std::vector<ULONGLONG> ids;
    for (ULONG k = 0; k < fetched; ++k) {
      FakeCachedTask* task = nullptr;
      auto* unknown = reinterpret_cast<IUnknown*>(items[k]);
      unknown->QueryInterface(IID_NULL, reinterpret_cast<void**>(&task));
      // The id is read before the reference is given back, as the task need not outlive the
      // Release.
      ids.push_back(task->id);
      unknown->Release();
    }
    for (ULONG k = fetched; k < count; ++k) EXPECT_EQ(items[k], nullptr);
    return {result, ids};
  }

  std::vector<FakeCachedTask::Ptr> tasks_;
  platform::ComPtr<CEnumTask> enumerator_;
};

using Ids = std::vector<ULONGLONG>;

TEST_F(CEnumTaskTest, NextHandsOutInOrderAndReportsAShortRead) {
  EXPECT_EQ(Next(enumerator_.Get(), 2), std::make_pair(S_OK, Ids{1, 2}));
  // One item is left for a request of two: it is still handed out, but with the end code instead
  // of S_OK.
  EXPECT_EQ(Next(enumerator_.Get(), 2), std::make_pair(GEN_E_NO_MORE_ITEMS, Ids{3}));
  EXPECT_EQ(Next(enumerator_.Get(), 1), std::make_pair(GEN_E_NO_MORE_ITEMS, Ids{}));
  EXPECT_EQ(enumerator_->Reset(), S_OK);
  EXPECT_EQ(Next(enumerator_.Get(), 3), std::make_pair(S_OK, Ids{1, 2, 3}));
}

TEST_F(CEnumTaskTest, SkipStopsAtTheEnd) {
  EXPECT_EQ(enumerator_->Skip(0), S_OK);
  EXPECT_EQ(enumerator_->Skip(2), S_OK);
  EXPECT_EQ(Next(enumerator_.Get(), 1), std::make_pair(S_OK, Ids{3}));
  enumerator_->Reset();
  // Skipping past the end is not undone: the cursor stays at the end, so the next read finds
  // nothing.
  EXPECT_EQ(enumerator_->Skip(5), GEN_E_NO_MORE_ITEMS);
  EXPECT_EQ(Next(enumerator_.Get(), 1), std::make_pair(GEN_E_NO_MORE_ITEMS, Ids{}));
}

TEST_F(CEnumTaskTest, BadArgumentsHandOutNothing) {
  ITaskBasic* items[2] = {nullptr, reinterpret_cast<ITaskBasic*>(tasks_[0].Get())};
  ULONG fetched = 7;
  EXPECT_EQ(enumerator_->Next(0, items, &fetched), E_INVALIDARG);
  EXPECT_EQ(enumerator_->Next(1, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(enumerator_->Next(1, items, nullptr), E_INVALIDARG);
  // Slot 1 is the filled one, yet slot 0 stays null too, so the whole array is checked before
  // anything is written.
  EXPECT_EQ(enumerator_->Next(2, items, &fetched), E_INVALIDARG);  // a slot already holds one
  EXPECT_EQ(items[0], nullptr);
  EXPECT_EQ(fetched, 7u);
  // Still id 1: none of the refused calls moved the cursor.
  EXPECT_EQ(Next(enumerator_.Get(), 1), std::make_pair(S_OK, Ids{1}));

  IEnumTask* filled = enumerator_.Get();
  EXPECT_EQ(enumerator_->Clone(nullptr), E_INVALIDARG);
  EXPECT_EQ(enumerator_->Clone(&filled), E_INVALIDARG);
}

TEST_F(CEnumTaskTest, AFilledEnumeratorStartsAtItsFirstItemAndAnEmptyOneHasNone) {
  platform::ComPtr<CEnumTask> empty;
  ASSERT_EQ(CEnumTask::Create(empty), S_OK);
  EXPECT_EQ(Next(empty.Get(), 1), std::make_pair(GEN_E_NO_MORE_ITEMS, Ids{}));
  empty->AddItem(tasks_[1]->GetCacheUnknown());  // the cursor stood at the end
  EXPECT_EQ(Next(empty.Get(), 1), std::make_pair(S_OK, Ids{2}));
}

TEST_F(CEnumTaskTest, ACloneContinuesFromTheSamePlaceOnItsOwn) {
  Next(enumerator_.Get(), 1);
  IEnumTask* clone = nullptr;
  ASSERT_EQ(enumerator_->Clone(&clone), S_OK);
  EXPECT_EQ(Next(clone, 2), std::make_pair(S_OK, Ids{2, 3}));
  // The clone has already read 2 and 3, but the original still stands behind item 1 and reads 2.
  EXPECT_EQ(Next(enumerator_.Get(), 1), std::make_pair(S_OK, Ids{2}));
  clone->Release();
}

TEST_F(CEnumTaskTest, TheSnapshotKeepsItsTasksAlive) {
  // Taken before the creator lets go: one reference is the creator's, the other the snapshot's.
  ULONG before = tasks_[2]->References();
  tasks_.clear();  // the creator lets go, as a destroyed task's owners do
  enumerator_->Skip(2);
  EXPECT_EQ(Next(enumerator_.Get(), 1), std::make_pair(S_OK, Ids{3}));
  EXPECT_EQ(before, 2u);
}

}  // namespace
}  // namespace tessary::test
