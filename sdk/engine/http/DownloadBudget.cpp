#include "sdk/engine/http/DownloadBudget.h"

#include <algorithm>

namespace brevix::http {
namespace {
// How much of the rate may be spent at once, after a quiet spell.
constexpr double kBurstSeconds = 0.1;
// How far other downloads may draw the budget below zero: libtorrent counts
// its bytes about once a second.
constexpr double kMaxDebtSeconds = 2;
}  // namespace

void DownloadBudget::SetLimit(uint32_t kilobytesPerSecond, Clock::time_point now) {
  bytesPerSecond_ = kilobytesPerSecond == 0 || kilobytesPerSecond == UINT32_MAX ? 0 : int64_t{kilobytesPerSecond} * 1024;
  available_ = std::min(available_, Burst());
  refilled_ = now;
}

void DownloadBudget::Refill(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - refilled_).count();
  refilled_ = now;
  if (seconds > 0) available_ = std::min(available_ + seconds * static_cast<double>(bytesPerSecond_), Burst());
}

bool DownloadBudget::Take(size_t bytes) {
  if (!Limited()) return true;
  if (available_ <= 0) return false;
  available_ -= static_cast<double>(bytes);
  return true;
}

void DownloadBudget::Charge(uint64_t bytes) {
  if (!Limited()) return;
  available_ = std::max(available_ - static_cast<double>(bytes), -kMaxDebtSeconds * static_cast<double>(bytesPerSecond_));
}

double DownloadBudget::Burst() const { return static_cast<double>(bytesPerSecond_) * kBurstSeconds; }

}  // namespace brevix::http
