#pragma once

// Speed limit: the engine-wide download limit as a budget of bytes that
// refills at the limit's rate and that every running download draws from,
// so the limit holds for all of them together and a new limit holds at once.
// A download that finds the budget spent pauses (CURL_WRITEFUNC_PAUSE) until
// it refills; curl's own per-transfer cap, which averages over the whole
// transfer, would stall a download for seconds after a lowered limit.
// Not thread-safe: the HTTP worker thread owns it.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace brevix::http {

class DownloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // `kilobytesPerSecond` as QZ_SetDownloadSpeedLimit takes it: 0 and all
  // ones mean no limit.
  void SetLimit(uint32_t kilobytesPerSecond, Clock::time_point now);
  // Adds what the time since the last refill earned, up to a short burst.
  void Refill(Clock::time_point now);
  // True when `bytes` may be written now, and draws them (the budget may go
  // below zero: a write is never split); false while the budget is spent.
  bool Take(size_t bytes);
  // Draws what downloads outside this module (BitTorrent) received, so that
  // the limit holds for them together; the debt stays within two seconds.
  void Charge(uint64_t bytes);
  bool Limited() const { return bytesPerSecond_ > 0; }
  // Whether a paused download may go on.
  bool HasBytes() const { return !Limited() || available_ > 0; }

 private:
  double Burst() const;

  int64_t bytesPerSecond_ = 0;
  double available_ = 0;
  Clock::time_point refilled_{};
};

}  // namespace brevix::http
