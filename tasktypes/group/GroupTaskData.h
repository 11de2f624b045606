#pragma once

// The main and full records of a group task: the common records; a group
// keeps its own fields (settings, sub-task lists) in its main object.
//
// Threads: owning thread only.

#include "task/TaskFullData.h"
#include "task/TaskMainData.h"

namespace QzTessary {

struct GroupTaskMainData : TaskMainData {};
struct GroupTaskFullData : TaskFullData {};

}  // namespace QzTessary
