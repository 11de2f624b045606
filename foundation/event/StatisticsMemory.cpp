/*
 * Publishes one statistics section to the process and lets event, callback, statement and queue
 * code write numbers into it. The section pointer sits in one atomic; the Record functions reach
 * it through Element, which yields null when no section is installed or the index lies outside it,
 * so a write is then skipped and nothing is reported. Timings are kept as three parallel arrays
 * (count, total, last) that share one index.
 */
#include "foundation/event/StatisticsMemory.h"

#include <atomic>

namespace QzGlobal {
namespace {

std::atomic<CSectionMemory*> g_statistics{nullptr};

// Element `index` of section `section` as T, or null when it is not there.
template <class T>
T* Element(StatisticsSection section, DWORD index) {
  // Loaded afresh for each element, so a section installed later is picked up by the next write.
  CSectionMemory* memory = g_statistics.load(std::memory_order_acquire);
  if (memory == nullptr || index >= kStatisticsSections[section].elementCount) return nullptr;
  void* start = memory->GetSection(section);
  return start == nullptr ? nullptr : static_cast<T*>(start) + index;
}

// Each array is bounds-checked on its own: if one is shorter or absent, the other two are still
// updated.
void Count(StatisticsSection counts, StatisticsSection totals, StatisticsSection lasts, DWORD index,
           ULONGLONG ticks) {
  if (DWORD* count = Element<DWORD>(counts, index)) ++*count;
  if (ULONGLONG* total = Element<ULONGLONG>(totals, index)) *total += ticks;
  if (ULONGLONG* last = Element<ULONGLONG>(lasts, index)) *last = ticks;
}

void Store64(DWORD index, ULONGLONG value) {
  if (ULONGLONG* element = Element<ULONGLONG>(STAT_QUEUE, index)) *element = value;
}

}  // namespace

CSectionMemory& GetStatisticsSectionObject() {
  // Never deleted, so no static destructor can take the section away from a thread still writing
  // during exit.
  static CSectionMemory* memory = new CSectionMemory(STATISTICS_MEMORY_NAME);  // lives until exit
  return *memory;
}

BOOL CreateStatisticsSection(CSectionMemory& memory) {
  return memory.Create(STATISTICS_MEMORY_SIZE, STATISTICS_EXTRA_HEADER_SIZE, STAT_SECTION_COUNT,
                       kStatisticsSections.data()) != nullptr
             ? TRUE
             : FALSE;
}

// The release store pairs with the acquire load in Element: a thread that sees the pointer also
// sees the layout written before it was installed.
void SetStatisticsMemory(CSectionMemory* memory) { g_statistics.store(memory, std::memory_order_release); }

CSectionMemory* GetStatisticsMemory() { return g_statistics.load(std::memory_order_acquire); }

void RecordEventTiming(DWORD eventNumber, ULONGLONG ticks) {
  Count(STAT_EVENT_COUNTS, STAT_EVENT_TOTAL_TICKS, STAT_EVENT_LAST_TICKS, eventNumber, ticks);
}

void RecordCallbackTiming(DWORD callbackNumber, ULONGLONG ticks) {
  Count(STAT_CALLBACK_COUNTS, STAT_CALLBACK_TOTAL_TICKS, STAT_CALLBACK_LAST_TICKS, callbackNumber, ticks);
}

void RecordStatementTiming(LONG statementId, ULONGLONG ticks) {
  // Element 0 is the sum over statements, so id 5 lives in element 6. Checking first keeps an id
  // without a slot out of that sum too; the cast comes before the + 1 so that the largest LONG
  // cannot overflow.
  if (statementId < 0 || static_cast<DWORD>(statementId) + 1 >= kStatisticsSections[STAT_STATEMENT_COUNTS].elementCount) {
    return;
  }
  Count(STAT_STATEMENT_COUNTS, STAT_STATEMENT_TOTAL_TICKS, STAT_STATEMENT_LAST_TICKS, 0, ticks);
  Count(STAT_STATEMENT_COUNTS, STAT_STATEMENT_TOTAL_TICKS, STAT_STATEMENT_LAST_TICKS,
        static_cast<DWORD>(statementId) + 1, ticks);
  // STAT_QUEUE element 0 holds the id of the latest statement; RecordSerialQueue fills elements 1
  // to 3.
  Store64(0, static_cast<ULONGLONG>(static_cast<LONGLONG>(statementId)));
}

void RecordLiveObjects(DWORD basics, DWORD mains, DWORD fulls) {
  const DWORD values[] = {basics, mains, fulls};
  for (DWORD i = 0; i < 3; ++i) {
    if (DWORD* element = Element<DWORD>(STAT_LIVE_OBJECTS, i)) *element = values[i];
  }
}

void RecordSerialQueue(size_t queued, size_t awaitingDelivery, LONG liveSerialCommands) {
  Store64(1, queued);
  Store64(2, awaitingDelivery);
  // Widened through LONGLONG to keep the sign: -1 is stored with all 64 bits set and reads back as
  // -1.
  Store64(3, static_cast<ULONGLONG>(static_cast<LONGLONG>(liveSerialCommands)));
}

}  // namespace QzGlobal

