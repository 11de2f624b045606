#pragma once
// The process's statistics section "CStatisticsMemory" and its writers. The
// COM module creates it once per process, on the first class-object request,
// and installs it with SetStatisticsMemory; until then, and when creation
// failed, every writer skips its write.
//
// Threads: the writers may be called from any thread (the statement timings
// come from the storage worker, the rest from the owning thread); they write
// without locks. Install before the workers start.

#include "foundation/event/SectionMemory.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {

// The process-global section object, constructed on first use (which opens
// or creates its mutex); it lives until the process ends.
CSectionMemory& GetStatisticsSectionObject();
// Creates the statistics layout in `memory`; TRUE when it was created.
BOOL CreateStatisticsSection(CSectionMemory& memory);

// The section the writers use: null, or a section whose Create succeeded.
void SetStatisticsMemory(CSectionMemory* memory);
CSectionMemory* GetStatisticsMemory();

// One firing of timed event `eventNumber` that spent `ticks` in its sinks.
void RecordEventTiming(DWORD eventNumber, ULONGLONG ticks);
// One delivery of script callback `callbackNumber`.
void RecordCallbackTiming(DWORD callbackNumber, ULONGLONG ticks);
// One execution of storage statement `statementId` (0 to 205).
void RecordStatementTiming(LONG statementId, ULONGLONG ticks);
// The live task objects: basic objects, main records, full records.
void RecordLiveObjects(DWORD basics, DWORD mains, DWORD fulls);
// The serial queue: commands queued, awaiting delivery, and alive.
void RecordSerialQueue(size_t queued, size_t awaitingDelivery, LONG liveSerialCommands);

}  // namespace QzGlobal
