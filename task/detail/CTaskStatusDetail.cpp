/*
 * Stores a task's live figures through setters that tell the caller whether anything changed. The
 * two running totals share a growth-only rule, while the other figures may also fall.
 */
#include "task/detail/CTaskStatusDetail.h"

#include "task/SetIfChanged.h"

namespace QzTessary {

namespace {

// With 500 stored, an unforced 400 is refused and 500 stays; forced, 400 replaces it.
bool SetGrowing(uint64_t& field, uint64_t value, bool force) {
  if (!force && value <= field) return false;
  return AssignIfChanged(field, value);
}

}  // namespace

bool CTaskStatusDetail::SetReceiveSize(uint64_t value, bool force) {
  // Only 0 is held back: a smaller non-zero value is stored even unforced, unlike the totals
  // below.
  if (value == 0 && !force) return false;
  return AssignIfChanged(receiveSize_, value);
}

bool CTaskStatusDetail::SetTotalReceiveValidSize(uint64_t value, bool force) {
  return SetGrowing(totalReceiveValidSize_, value, force);
}

bool CTaskStatusDetail::SetTotalReceiveSize(uint64_t value, bool force) {
  return SetGrowing(totalReceiveSize_, value, force);
}

bool CTaskStatusDetail::SetDownloadSpeed(uint32_t value) { return AssignIfChanged(downloadSpeed_, value); }

bool CTaskStatusDetail::SetResourceSize(uint64_t value) { return AssignIfChanged(resourceSize_, value); }

bool CTaskStatusDetail::SetFileCreated(bool on) {
  // The other bits of flags_ pass through, so the answer is true only when this bit flips.
  return AssignIfChanged(flags_, on ? (flags_ | kFileCreated) : (flags_ & ~kFileCreated));
}

bool CTaskStatusDetail::SetDownloadingPeriod(uint64_t seconds) {
  return AssignIfChanged(downloadingPeriod_, seconds);
}

bool CTaskStatusDetail::SetRemainderPeriod(uint64_t seconds) { return AssignIfChanged(remainderPeriod_, seconds); }

bool CTaskStatusDetail::SetDCDNQueryResult(uint32_t result) { return AssignIfChanged(dcdnQueryResult_, result); }

}  // namespace QzTessary
