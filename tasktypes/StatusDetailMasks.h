#pragma once

// The mask bits of ITaskStatusDetailEvent: which common figures of a task's
// status detail an engine answer changed. Every task type fires them alike.

#include <cstdint>

namespace QzTessary {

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

}  // namespace QzTessary
