#pragma once

// The figures an engine poll moves and the category views sort by: the
// status detail's transfer figures and the main record's counters. Each
// field carries the change-mask bit a view tests for it.

#include <cstdint>

namespace QzTessary {

struct TaskEngineFigures {
  uint64_t receiveSize = 0;             // 0x8, the status detail's
  uint64_t sendSize = 0;                // 0x10
  uint64_t totalReceiveValidSize = 0;   // 0x20, the main record's
  uint64_t totalSendSize = 0;           // 0x40
  uint32_t downloadSpeed = 0;           // 0x80
  uint32_t uploadSpeed = 0;             // 0x100
  uint64_t resourceSize = 0;            // 0x200
  uint32_t usingResourceCount = 0;      // 0x800
  uint32_t totalResourceCount = 0;      // 0x1000
  uint64_t downloadingPeriod = 0;       // 0x2000, with the open run
  uint64_t remainderPeriod = 0;         // 0x4000
};

// The OR of the change-mask bits of the fields that differ.
uint32_t ChangedEngineFigureMask(const TaskEngineFigures& before, const TaskEngineFigures& after);

}  // namespace QzTessary
