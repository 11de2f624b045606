/*
 * Works in two passes. The first puts each task that needs reading into a bucket by type and step;
 * the second turns each bucket that is not empty into a load statement. Making the task list of a
 * statement is what marks its tasks, so the first pass sees only marks left by loads planned
 * earlier.
 */
#include "taskmgr/CLoadPlan.h"

#include "task/TaskStatus.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskRowReader.h"

namespace QzTessary {

namespace {

using TaskRefs = std::vector<tessary::platform::ComPtr<CTaskBasic>>;

// The marks a step sets: the levels it is raising the task to.
uint16_t MarksOf(LoadStep step) {
  // kLoadBasicToFull has both bits and so sets both marks, which makes a later request for either
  // level wait for it.
  uint16_t marks = 0;
  if ((step & kLoadBasicToMain) != 0) marks |= CTaskBasic::kLoadingMainMark;
  if ((step & kLoadMainToFull) != 0) marks |= CTaskBasic::kLoadingFullMark;
  return marks;
}

}  // namespace

CLoadPlan::CLoadPlan(const CTaskMgr& taskMgr, std::span<CTaskBasic* const> tasks, uint32_t level,
                     CLoadReporter& reporter)
    : wantedLevel(level == 0 ? kMainLevel : kFullLevel) {
  constexpr LoadStep kSteps[] = {kLoadBasicToMain, kLoadMainToFull, kLoadBasicToFull};
  // By type (1 to 5) and step (index into kSteps).
  TaskRefs lists[TT_Magnet + 1][3];
  const uint16_t wantedMark = wantedLevel == kMainLevel ? CTaskBasic::kLoadingMainMark : CTaskBasic::kLoadingFullMark;
  for (CTaskBasic* task : tasks) {
    if (task == nullptr) continue;
    const uint32_t type = task->GetTypeField();
    // Also guards the array index below: only the five known types get past this line.
    if (TaskRowKind(type) == kLoadKindNone) continue;
    const uint32_t current = task->GetLoadLevel();
    if (current >= wantedLevel) {
      // The reporter is called from inside the constructor, before the caller has a finished plan.
      reporter.OnTaskLoaded(task->GetMain());
    } else if ((task->GetFlags() & wantedMark) != 0) {
      deferred.push_back({tessary::platform::ComPtr<CTaskBasic>(task), wantedLevel});
    } else {
      // Index into kSteps: 0 when the main level is asked; for the full level, 1 from the main
      // level and 2 from the basic level.
      const size_t step = wantedLevel == kMainLevel ? 0 : (current == kMainLevel ? 1 : 2);
      lists[type][step].emplace_back(task);
    }
  }
  for (uint32_t type = TT_P2sp; type <= TT_Magnet; ++type) {
    // Groups read their sub-tasks from the basic level before those of
    // groups already at the main level.
    constexpr size_t kUsualOrder[] = {0, 1, 2};
    constexpr size_t kGroupOrder[] = {0, 2, 1};
    const CTaskRowReader* reader = taskMgr.GetRowReader(type);
    const LoadKind ownedKind = reader != nullptr ? reader->GetOwnedRowKind() : kLoadKindNone;
    std::vector<std::unique_ptr<CLoadTaskParameter>> owned;
    for (size_t step : type == TT_Group ? kGroupOrder : kUsualOrder) {
      TaskRefs& list = lists[type][step];
      if (list.empty()) continue;
      // The owned rows come after every task row of the type.
      if (ownedKind != kLoadKindNone)
        owned.push_back(std::make_unique<CLoadTaskParameter>(type, ownedKind, kSteps[step],
                                                             std::make_unique<CLoadTaskList>(list, 0)));
      // The owned-row statement above has copied the list by now, so it may be moved here. That
      // copy carries no marks; they last as long as this list.
      auto tasksOfStep = std::make_unique<CLoadTaskList>(std::move(list), MarksOf(kSteps[step]));
      parameters.push_back(
          std::make_unique<CLoadTaskParameter>(type, TaskRowKind(type), kSteps[step], std::move(tasksOfStep)));
    }
    // With steps 0 and 1 both filled, the order is task rows 0, task rows 1, owned rows 0, owned
    // rows 1.
    for (auto& parameter : owned) parameters.push_back(std::move(parameter));
  }
}

}  // namespace QzTessary
