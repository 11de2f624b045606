#pragma once

// The figures of a P2sp task's status view, as the engine answer leaves
// them, and the change masks between two of them: the status-detail event's,
// the P2sp status-detail event's (the category views hear theirs through
// CTask::ApplyEngineFigures).
//
// Threads: owning thread only, like the task that holds them.

#include <cstdint>
#include <string>

namespace QzTessary {

struct P2spStatusFigures {
  // Bits of `p2spFlags`: the low four of the task's P2sp flag word.
  static constexpr uint32_t kOriginResourceUsed = 0x1;
  static constexpr uint32_t kOriginSupportsRange = 0x2;
  static constexpr uint32_t kCidReceived = 0x4;
  static constexpr uint32_t kGcidReceived = 0x8;

  // Bytes received in this engine run.
  uint64_t receiveSize = 0;
  uint64_t totalReceiveValidSize = 0;
  uint32_t downloadSpeed = 0;
  uint64_t resourceSize = 0;
  bool fileCreated = false;
  uint64_t downloadingPeriod = 0;
  // Seconds left at the current speed; 0 when unknown.
  uint64_t remainingTime = 0;
  uint64_t totalReceiveSize = 0;
  uint32_t freeDcdnStatus = 0;
  int32_t dcdnQueryResult = 0;

  uint32_t p2spFlags = 0;
  uint32_t usingResourceCount = 0;
  // Never set by the P2sp task; read 0.
  uint32_t additionalResourceCount = 0;
  // The total and the server count always carry the same value.
  uint32_t totalResourceCount = 0;
  uint32_t serverResourceCount = 0;
  uint32_t resourceException = 0;
  std::u16string originFileName;
};

// Mask bits of the status-detail event.
inline constexpr uint32_t kDetailReceiveSize = 0x1;
inline constexpr uint32_t kDetailTotalReceiveValidSize = 0x4;
inline constexpr uint32_t kDetailDownloadSpeed = 0x10;
inline constexpr uint32_t kDetailResourceSize = 0x40;
inline constexpr uint32_t kDetailFileCreated = 0x80;
inline constexpr uint32_t kDetailDownloadingPeriod = 0x200;
inline constexpr uint32_t kDetailRemainingTime = 0x400;
inline constexpr uint32_t kDetailTotalReceiveSize = 0x800;
inline constexpr uint32_t kDetailFreeDcdnStatus = 0x1000;
inline constexpr uint32_t kDetailDcdnQueryResult = 0x2000;
// Mask bits of the P2sp status-detail event.
inline constexpr uint32_t kP2spDetailUsingResourceCount = 0x4;
inline constexpr uint32_t kP2spDetailTotalResourceCount = 0x10;
inline constexpr uint32_t kP2spDetailServerResourceCount = 0x20;
inline constexpr uint32_t kP2spDetailCidReceived = 0x40;
inline constexpr uint32_t kP2spDetailGcidReceived = 0x80;
// The task's display URL, which the view does not hold.
inline constexpr uint32_t kP2spDetailDisplayUrl = 0x100;
inline constexpr uint32_t kP2spDetailOriginFileName = 0x800;

struct P2spStatusMasks {
  uint32_t detail = 0;
  uint32_t p2sp = 0;
};

P2spStatusMasks ChangedP2spStatusMasks(const P2spStatusFigures& before, const P2spStatusFigures& after);

}  // namespace QzTessary
