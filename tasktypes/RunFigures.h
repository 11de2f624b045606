#pragma once

// The run figures of one engine answer, shared by the task types whose
// status detail counts the bytes of the run: the run receive size grows by
// what the total received size grew, the speed is measured while the task
// runs (and reset otherwise), and the downloading-period clock follows the
// speed. The detail's bits of what changed are added to `detailMask`.
//
// Threads: owning thread only.

#include <cstdint>

namespace QzTessary {

class CSpeedElement;
class CTask;
class CTaskStatusDetail;

struct RunFigures {
  uint64_t receiveSize = 0;
  uint32_t speed = 0;
};

RunFigures UpdateRunFigures(CTask& task, CTaskStatusDetail& detail, CSpeedElement& meter, bool running,
                            uint64_t oldTotalReceive, uint32_t answerTick, uint32_t& detailMask);

}  // namespace QzTessary
