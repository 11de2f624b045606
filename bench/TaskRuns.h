#pragma once

// Starting and stopping tasks as a host does, through ITaskBasic, waiting
// for every answer; a failed answer ends the program.

#include <vector>

#include "bench/BenchKernel.h"
#include "tessary/ITaskBasic.h"

namespace tessary::bench {

// Creates, commits and starts `count` P2sp tasks; answers their basic
// objects, each with a reference the caller releases.
std::vector<ITaskBasic*> StartNewTasks(BenchKernel& kernel, size_t count);

void StartTasks(BenchKernel& kernel, const std::vector<ITaskBasic*>& tasks);
void StopTasks(BenchKernel& kernel, const std::vector<ITaskBasic*>& tasks);

// ITaskBasic::GetStatus, or the program ends.
ULONG StatusOf(ITaskBasic* task);

}  // namespace tessary::bench
