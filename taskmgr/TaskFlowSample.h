#pragma once

// What the kernel's tick reads of one task whose main object is pinned:
// the figures that its per-channel flow sums are made of.

#include <cstdint>

namespace QzTessary {

struct TaskFlowSample {
  uint32_t status = 0;  // TS_* (low 7 bits of the status byte)
  uint32_t type = 0;    // TT_*; groups (4) are skipped
  bool hasMainObject = false;
  bool hasStatusDetail = false;
  bool hasEngineTask = false;
  uint64_t receiveSize = 0;
  uint64_t sendSize = 0;
  uint32_t downloadSpeed = 0;
  uint32_t uploadSpeed = 0;
  bool preDownload = false;
  bool temporary = false;
  bool background = false;
  bool inPrivateCategory = false;
  bool additionalFlag0 = false;
};

}  // namespace QzTessary
