#pragma once
// The byte layout of the shared statistics section "CStatisticsMemory", which
// other processes open by name and read while the kernel runs. Constants only.

#include <array>

#include "tessary/WinTypes.h"

namespace QzGlobal {

// Element types of a section descriptor (VARTYPE codes).
inline constexpr WORD SECTION_ELEMENT_UI4 = 19;
inline constexpr WORD SECTION_ELEMENT_UI8 = 21;

// One entry of the table handed to CSectionMemory::Create.
struct SectionDescription {
  WORD elementType;
  WORD elementCount;
};

inline constexpr char16_t STATISTICS_MEMORY_NAME[] = u"CStatisticsMemory";
inline constexpr DWORD STATISTICS_MEMORY_SIZE = 0x10000;
inline constexpr DWORD STATISTICS_EXTRA_HEADER_SIZE = 0;

enum StatisticsSection : DWORD {
  STAT_EVENT_COUNTS = 0,           // u32 by event number
  STAT_EVENT_TOTAL_TICKS = 1,      // u64 by event number
  STAT_EVENT_LAST_TICKS = 2,       // u64 by event number
  STAT_CALLBACK_COUNTS = 3,        // u32 by callback number
  STAT_CALLBACK_TOTAL_TICKS = 4,   // u64 by callback number
  STAT_CALLBACK_LAST_TICKS = 5,    // u64 by callback number
  STAT_LIVE_OBJECTS = 6,           // u32: 0 task basic objects, 1 main records, 2 full records
  STAT_STATEMENT_COUNTS = 7,       // u32: 0 all statements, id + 1 one statement
  STAT_STATEMENT_TOTAL_TICKS = 8,  // u64, same indexing
  STAT_STATEMENT_LAST_TICKS = 9,   // u64, same indexing
  STAT_QUEUE = 10,                 // u64: 0 last statement id, 1 queued, 2 awaiting delivery, 3 live serial commands
  STAT_SECTION_COUNT = 11,
};

inline constexpr std::array<SectionDescription, STAT_SECTION_COUNT> kStatisticsSections = {{
    {SECTION_ELEMENT_UI4, 17},
    {SECTION_ELEMENT_UI8, 17},
    {SECTION_ELEMENT_UI8, 17},
    {SECTION_ELEMENT_UI4, 12},
    {SECTION_ELEMENT_UI8, 12},
    {SECTION_ELEMENT_UI8, 12},
    {SECTION_ELEMENT_UI4, 3},
    {SECTION_ELEMENT_UI4, 207},
    {SECTION_ELEMENT_UI8, 207},
    {SECTION_ELEMENT_UI8, 207},
    {SECTION_ELEMENT_UI8, 4},
}};

// Event numbers of the timed events (sections 0-2).
enum StatisticsEvent : DWORD {
  EVENT_TESSARY_INITIALIZED = 0,
  EVENT_TASK_BASIC_STATUS_CHANGED = 1,
  EVENT_TASK_EXTRA_PROPERTY_CHANGED = 2,
  EVENT_TASK_PRE_STARTED = 3,
  EVENT_TASK_LOADED = 4,
  EVENT_TASK_STATUS_DETAIL_CHANGED = 5,
  EVENT_P2SP_TASK_STATUS_DETAIL_CHANGED = 6,
  EVENT_BT_TASK_STATUS_DETAIL_CHANGED = 7,
  EVENT_EMULE_TASK_STATUS_DETAIL_CHANGED = 8,
  EVENT_MAGNET_TASK_STATUS_DETAIL_CHANGED = 9,
  EVENT_TASK_EXTRA_LOADED = 10,
  EVENT_CATEGORY_VIEW_TASK_INSERTED = 11,
  EVENT_CATEGORY_VIEW_TASK_REMOVED = 12,
  EVENT_CATEGORY_VIEW_TASK_MOVED = 13,
  EVENT_CATEGORY_VIEW_TASK_SORTED = 14,
  EVENT_CATEGORY_VIEW_TASK_SELECTED_CHANGED = 15,
};

}  // namespace QzGlobal
