#pragma once

// Orders a view by a sort property in steps, so the sliced work runner
// keeps each owning-thread message short however large the view: the tasks
// are gathered (from the sort query's rows, or from the view), their key
// values worked out, runs of kRunLength sorted, the runs merged pass by
// pass, the tasks' places in the view looked up, the order applied at once,
// and the rows and task references let go. A view of at most kRunLength
// tasks is sorted in one run. The sort is stable: tasks that compare equal
// keep the order they had, so a re-sort leaves a sorted view as it is.
//
// The job holds a reference on every task it gathered, so a task destroyed
// meanwhile is not read after it went; such a task is no longer in the view
// and the applied order passes over it. A job that follows the view's sort
// generation stops, applying nothing, once a newer request or a manual move
// overtook it. Keys read from live task objects are read as each step
// finds them.
//
// Threads: owning thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "category/sort/CCategoryViewSortProperty.h"
#include "category/sort/CSortTaskFunctor.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/CSlicedWorkRunner.h"

namespace QzGlobal {
class CStorageValueVector;
}

namespace QzTessary {

class CCategoryView;
class CTaskBasic;

class CViewSortJob final : public CSlicedWorkRunner::Work {
 public:
  using Rows = std::vector<std::unique_ptr<QzGlobal::CStorageValueVector>>;
  // Called by Finish: whether the view's order changed.
  using Done = std::function<void(bool reordered)>;

  static constexpr size_t kRunLength = 4096;
  // Items gathered, prepared or merged by one step.
  static constexpr size_t kItemsPerStep = 2048;

  // The view's tasks as they stand now.
  static std::unique_ptr<CViewSortJob> FromView(CCategoryView& view, const CCategoryViewSortProperty& property);
  // The tasks of the sort query's rows (column 0 TaskId) that the task cache
  // knows, gathered as the steps go; the view's tasks the rows miss keep
  // their place after the rest.
  static std::unique_ptr<CViewSortJob> FromRows(CCategoryView& view, const CCategoryViewSortProperty& property,
                                                Rows rows);

  ~CViewSortJob() override;

  // Stops the job, unapplied, once the view's sort generation is no longer
  // `generation`.
  void FollowSortGeneration(uint64_t generation) { generation_ = generation; }
  void SetDone(Done done) { done_ = std::move(done); }
  // A small sort at once, a large one in slices of the task manager's
  // sliced work runner (at once, too, without a task manager).
  static void Run(std::unique_ptr<CViewSortJob> job);

  // Whether one run holds the whole sort.
  bool IsSmall() const;
  // Runs every step and Finish now.
  void RunToEnd();

  bool Step() override;
  void Finish() override;
  // Applying the order rewrites the whole view and its index.
  bool IsNextStepLong() const override { return phase_ == Phase::kApply; }

 private:
  using Item = CSortTaskFunctor::CSortTaskVectorItem;
  enum class Phase { kGather, kPrepare, kSortRuns, kMerge, kLocate, kApply, kRelease };

  CViewSortJob(CCategoryView& view, const CCategoryViewSortProperty& property, Rows rows);

  bool IsOvertaken() const;
  void Hold(CTaskBasic* task);
  void GatherSome();
  void PrepareSome();
  void SortOneRun();
  void StartMerging();
  void MergeSome();
  void LocateSome();
  void Apply();
  // Whether the sorted tasks stand in the view in this order already.
  bool IsInPlace() const;
  // False once nothing is left to let go.
  bool ReleaseSome();

  const tessary::platform::ComPtr<CCategoryView> view_;
  const CCategoryViewSortProperty property_;
  const CSortTaskFunctor less_;
  Rows rows_;
  std::optional<uint64_t> generation_;
  Done done_;
  std::vector<tessary::platform::ComPtr<CTaskBasic>> held_;
  std::vector<Item> items_;
  CSortTaskFunctor::CPreparedKeys keys_;
  // Where each sorted task stood in the view when looked up.
  std::vector<int32_t> positions_;
  Phase phase_ = Phase::kGather;
  size_t next_ = 0;
  bool reordered_ = false;
  // The merge pass: runs of width_ items merged pairwise from items_ into
  // merged_. The current pair is [out's start, middle_) and [middle_,
  // pairEnd_); left_ and right_ are its cursors, out_ the output's.
  std::vector<Item> merged_;
  size_t width_ = 0;
  size_t left_ = 0;
  size_t middle_ = 0;
  size_t right_ = 0;
  size_t pairEnd_ = 0;
  size_t out_ = 0;
};

}  // namespace QzTessary
