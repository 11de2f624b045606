#pragma once

// Writes a task's transfer counters (TotalReceiveSize, TotalReceiveValidSize,
// TotalSendSize and the elapsed downloading seconds) as an engine answer
// leaves them; a change that cannot be posted stays unsaved, with its cause
// in the diagnostic sink.
//
// Threads: owning thread only.

namespace QzTessary {

class CTask;

void PersistTransferCounters(CTask& task);

}  // namespace QzTessary
