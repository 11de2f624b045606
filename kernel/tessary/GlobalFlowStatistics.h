#pragma once

// The kernel's global flow figures: the engine's transfer totals with the
// speed meters over them, and the per-channel speeds and byte sums of the
// tasks in use. Each update answers what changed, so the kernel fires only
// on change.
//
// Channels: 0 every counted task; exactly one of 4 pre-download, 3
// temporary, 2 background, 1 any other; 5 in a private category; 6 with
// additional flag 0 off (its reported download sum adds the bytes of tasks
// that left).
//
// Threads: owning thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "tessary/WinTypes.h"
#include "task/speed/CSpeedElement.h"
#include "taskmgr/TaskFlowSample.h"

namespace QzTessary {

class CGlobalFlowStatistics {
 public:
  static constexpr int kChannelCount = 7;

  // Bits of UpdateTotals' answer.
  static constexpr uint32_t kDownloadTotalChanged = 1;
  static constexpr uint32_t kUploadTotalChanged = 2;
  static constexpr uint32_t kDownloadSpeedChanged = 4;
  static constexpr uint32_t kUploadSpeedChanged = 8;

  struct ChannelMasks {
    uint32_t download = 0;  // bit i: channel i's download figures changed
    uint32_t upload = 0;
  };

  // Sums the tasks into the channels; the channels whose figures changed.
  // Grows with the number of tasks.
  ChannelMasks UpdateChannels(const std::vector<TaskFlowSample>& tasks);
  // Takes the engine's totals of its current instance and samples the
  // meters at `tick`; the kXxxChanged bits.
  uint32_t UpdateTotals(uint64_t downloaded, uint64_t uploaded, uint32_t tick);
  // The engine restarts from zero: what the old instance moved becomes base.
  void CarryOverTotals();
  void AddRemovedTaskBytes(uint64_t bytes) { removedTaskBytes_ += bytes; }

  // OnFlowRateChanged's argument for `changes` (15, 12, 3), 0 for none.
  static LONG FlowRateArgument(uint32_t changes);
  // OnChanged's argument (1, 2, 3), 0 for none.
  static LONG BandwidthArgument(uint32_t changes);

  // ITessary::GetBandwidth: which 0 download, 1 upload, 2 zeros; the rate is
  // required, the total optional.
  HRESULT GetBandwidth(int which, int* rate, ULONGLONG* total);
  // Channel 0-6 only; both outs required.
  HRESULT GetChannelFlow(bool download, int channel, int* rate, ULONGLONG* total) const;

 private:
  struct ChannelFlow {
    uint32_t downloadSpeed = 0;
    uint32_t uploadSpeed = 0;
    uint64_t downloadBytes = 0;
    uint64_t uploadBytes = 0;
  };

  // Owning thread only.
  uint64_t downloadBase_ = 0;
  uint64_t uploadBase_ = 0;
  uint64_t downloadTotal_ = 0;
  uint64_t uploadTotal_ = 0;
  CSpeedElement downloadMeter_;
  CSpeedElement uploadMeter_;
  std::array<ChannelFlow, kChannelCount> channels_{};
  uint64_t removedTaskBytes_ = 0;
};

}  // namespace QzTessary
