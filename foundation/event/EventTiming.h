#pragma once
// Times one firing of a timed event into the statistics section: constructed
// before the sinks are called, recorded when destroyed. Nothing is written
// while the section is not open. Owning thread.

#include "foundation/event/StatisticsMemory.h"
#include "platform/time/TimeFunctions.h"

namespace QzGlobal {

class CEventTiming {
 public:
  explicit CEventTiming(DWORD eventNumber) : eventNumber_(eventNumber), start_(ReadTimeStampCounter()) {}
  ~CEventTiming() { RecordEventTiming(eventNumber_, ReadTimeStampCounter() - start_); }
  CEventTiming(const CEventTiming&) = delete;
  CEventTiming& operator=(const CEventTiming&) = delete;

 private:
  DWORD eventNumber_;
  ULONGLONG start_;
};

}  // namespace QzGlobal
