/*
 * Compares two snapshots of a task's figures and reports what differs as two bit masks, one for
 * the general status detail and one for the P2sp detail. Nothing is kept between calls, so the
 * caller supplies both snapshots, and equal ones give two zero masks.
 */
#include "tasktypes/p2sp/P2spStatusFigures.h"

namespace QzTessary {

namespace {

// Both values must have the same type, with an == of its own; the result is either 0 or `bit`, so
// results can be joined with |.
template <class T>
uint32_t BitIfChanged(const T& before, const T& after, uint32_t bit) {
  return before == after ? 0 : bit;
}

}  // namespace

P2spStatusMasks ChangedP2spStatusMasks(const P2spStatusFigures& before, const P2spStatusFigures& after) {
  P2spStatusMasks masks;
  masks.detail = BitIfChanged(before.receiveSize, after.receiveSize, kDetailReceiveSize) |
                 BitIfChanged(before.totalReceiveValidSize, after.totalReceiveValidSize,
                              kDetailTotalReceiveValidSize) |
                 BitIfChanged(before.downloadSpeed, after.downloadSpeed, kDetailDownloadSpeed) |
                 BitIfChanged(before.resourceSize, after.resourceSize, kDetailResourceSize) |
                 BitIfChanged(before.fileCreated, after.fileCreated, kDetailFileCreated) |
                 BitIfChanged(before.downloadingPeriod, after.downloadingPeriod, kDetailDownloadingPeriod) |
                 BitIfChanged(before.remainingTime, after.remainingTime, kDetailRemainingTime) |
                 BitIfChanged(before.totalReceiveSize, after.totalReceiveSize, kDetailTotalReceiveSize) |
                 BitIfChanged(before.freeDcdnStatus, after.freeDcdnStatus, kDetailFreeDcdnStatus) |
                 BitIfChanged(before.dcdnQueryResult, after.dcdnQueryResult, kDetailDcdnQueryResult);
  // XOR leaves the flags that differ, whether set or cleared since. If CID was received in both
  // snapshots and GCID only in the later one, just the GCID bit is reported.
  const uint32_t hashBits = before.p2spFlags ^ after.p2spFlags;
  masks.p2sp = BitIfChanged(before.usingResourceCount, after.usingResourceCount, kP2spDetailUsingResourceCount) |
               BitIfChanged(before.totalResourceCount, after.totalResourceCount, kP2spDetailTotalResourceCount) |
               BitIfChanged(before.serverResourceCount, after.serverResourceCount,
                            kP2spDetailServerResourceCount) |
               ((hashBits & P2spStatusFigures::kCidReceived) != 0 ? kP2spDetailCidReceived : 0) |
               ((hashBits & P2spStatusFigures::kGcidReceived) != 0 ? kP2spDetailGcidReceived : 0) |
               BitIfChanged(before.originFileName, after.originFileName, kP2spDetailOriginFileName);
  return masks;
}

}  // namespace QzTessary
