#pragma once

// Speed limit: the engine-wide download limit, shared evenly by the running
// transfers, as the per-transfer cap curl keeps (CURLOPT_MAX_RECV_SPEED_LARGE).
// Any thread.

#include <cstddef>
#include <cstdint>

namespace brevix::http {

// `kilobytesPerSecond` as QZ_SetDownloadSpeedLimit takes it: 0 and all ones
// mean no limit. Answers bytes per second for each of `transfers`, 0 for none.
int64_t ShareOfDownloadLimit(uint32_t kilobytesPerSecond, size_t transfers);

}  // namespace brevix::http
