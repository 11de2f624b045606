#pragma once

// A started kernel with its categories and stored tasks loaded, as a user
// interface has it before it shows a view: the category load first, then
// the task manager's start-up load, which places every task in its views.

#include <cstdint>
#include <vector>

#include "bench/BenchKernel.h"
#include "category/view/ICategoryView.h"
#include "tessary/ITaskBasic.h"

namespace tessary::bench {

// Loads the categories, then every stored task at the basic level; answers
// the basic objects, each with a reference the caller releases.
std::vector<ITaskBasic*> LoadCategoriesAndTasks(BenchKernel& kernel);

// The aggregate view of `type` (0: every task not in the recycle bin, 4: the
// recycle bin), with a reference the caller releases.
ICategoryView* AggregateView(BenchKernel& kernel, ULONG type);

ULONG TaskCountOf(ICategoryView* view);

// The ids of the view's tasks in view order.
std::vector<uint64_t> ViewOrder(ICategoryView* view);

// Asks the view to sort by `keys` and pumps until the sort command's own
// completion (the second Complete) has arrived; a failed sort ends the
// program. The request counts as an owning-thread call: a sort done in
// memory runs inside it.
void SortView(BenchKernel& kernel, ICategoryView* view, const std::vector<ULONG>& keys);

}  // namespace tessary::bench
