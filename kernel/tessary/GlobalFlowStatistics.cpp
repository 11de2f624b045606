/*
 * Keeps the download and upload figures of the kernel, both for the whole engine and split over
 * task channels. UpdateChannels rebuilds the channel sums from task samples, while UpdateTotals
 * takes the engine's running totals and feeds the speed meters. Both return bit masks of what
 * changed, and two helpers turn the mask of UpdateTotals into event arguments. The getters only
 * read what the last updates stored. CarryOverTotals moves the current totals into a base, so that
 * counting can restart from zero without losing earlier traffic.
 */
#include "kernel/tessary/GlobalFlowStatistics.h"

namespace QzTessary {

namespace {

constexpr uint32_t kTypeGroup = 4;
constexpr uint32_t kStatusPreDownloading = 2;
constexpr uint32_t kStatusStarted = 5;
constexpr uint32_t kStatusSucceeded = 8;
constexpr uint32_t kStatusSeeding = 10;

}  // namespace

CGlobalFlowStatistics::ChannelMasks CGlobalFlowStatistics::UpdateChannels(const std::vector<TaskFlowSample>& tasks) {
  std::array<ChannelFlow, kChannelCount> sums{};
  for (const TaskFlowSample& task : tasks) {
    if (!task.hasMainObject || task.type == kTypeGroup) continue;
    ChannelFlow flow;
    // Byte counts need both a status detail and an engine task, whereas speeds depend on the
    // status alone. A task in a status not listed below still adds its bytes, with speed 0.
    if (task.hasStatusDetail && task.hasEngineTask) {
      flow.downloadBytes = task.receiveSize;
      flow.uploadBytes = task.sendSize;
    }
    if (task.status == kStatusPreDownloading || task.status == kStatusStarted) {
      flow.downloadSpeed = task.downloadSpeed;
      flow.uploadSpeed = task.uploadSpeed;
    } else if (task.status == kStatusSucceeded || task.status == kStatusSeeding) {
      flow.uploadSpeed = task.uploadSpeed;
    }
    if (flow.downloadSpeed == 0 && flow.uploadSpeed == 0 && flow.downloadBytes == 0 && flow.uploadBytes == 0) continue;
    // The first match wins, so a task that is both temporary and in the background counts as kind
    // 3.
    int kind = task.preDownload ? 4 : task.temporary ? 3 : task.background ? 2 : 1;
    // One task can count in up to four channels, and -1 means "not this one". A background task in
    // a private category with additionalFlag0 unset adds to 0, 2, 5 and 6, so the channels must
    // not be summed.
    for (int channel : {0, kind, task.inPrivateCategory ? 5 : -1, task.additionalFlag0 ? -1 : 6}) {
      if (channel < 0) continue;
      sums[channel].downloadSpeed += flow.downloadSpeed;
      sums[channel].uploadSpeed += flow.uploadSpeed;
      sums[channel].downloadBytes += flow.downloadBytes;
      sums[channel].uploadBytes += flow.uploadBytes;
    }
  }
  ChannelMasks masks;
  for (int channel = 0; channel < kChannelCount; ++channel) {
    ChannelFlow& stored = channels_[channel];
    const ChannelFlow& now = sums[channel];
    uint32_t bit = 1u << channel;
    // A channel whose tasks have all gone has sums of 0, differs from its stored figures and is
    // reported once. Channel 2 sets bit value 4.
    if (now.downloadSpeed != stored.downloadSpeed || now.downloadBytes != stored.downloadBytes) {
      masks.download |= bit;
      stored.downloadSpeed = now.downloadSpeed;
      stored.downloadBytes = now.downloadBytes;
    }
    if (now.uploadSpeed != stored.uploadSpeed || now.uploadBytes != stored.uploadBytes) {
      masks.upload |= bit;
      stored.uploadSpeed = now.uploadSpeed;
      stored.uploadBytes = now.uploadBytes;
    }
  }
  return masks;
}

uint32_t CGlobalFlowStatistics::UpdateTotals(uint64_t downloaded, uint64_t uploaded, uint32_t tick) {
  uint32_t changes = 0;
  if (uploaded != uploadTotal_) {
    uploadTotal_ = uploaded;
    changes |= kUploadTotalChanged;
  }
  if (downloaded != downloadTotal_) {
    downloadTotal_ = downloaded;
    changes |= kDownloadTotalChanged;
  }
  // The old speed is read before the sample goes in, or no change could be seen. A sample is added
  // even when the total stands still.
  uint32_t downloadSpeed = downloadMeter_.GetSpeed();
  downloadMeter_.AddSample(downloadTotal_, tick);
  if (downloadMeter_.GetSpeed() != downloadSpeed) changes |= kDownloadSpeedChanged;
  uint32_t uploadSpeed = uploadMeter_.GetSpeed();
  uploadMeter_.AddSample(uploadTotal_, tick);
  if (uploadMeter_.GetSpeed() != uploadSpeed) changes |= kUploadSpeedChanged;
  return changes;
}

// With base 100 and total 40 the base becomes 140 and the total 0, so GetBandwidth still reports
// 140. Leaving the total in place would count it twice.
void CGlobalFlowStatistics::CarryOverTotals() {
  downloadBase_ += downloadTotal_;
  uploadBase_ += uploadTotal_;
  downloadTotal_ = 0;
  uploadTotal_ = 0;
}

LONG CGlobalFlowStatistics::FlowRateArgument(uint32_t changes) {
  bool download = (changes & kDownloadTotalChanged) != 0;
  bool upload = (changes & kUploadTotalChanged) != 0;
  // Both directions combine the bits of each: 3 | 12 = 15.
  if (download && upload) return 15;
  if (upload) return 12;
  if (download) return 3;
  return 0;
}

LONG CGlobalFlowStatistics::BandwidthArgument(uint32_t changes) {
  LONG argument = 0;
  if ((changes & kDownloadSpeedChanged) != 0) argument |= 1;
  if ((changes & kUploadSpeedChanged) != 0) argument |= 2;
  return argument;
}

HRESULT CGlobalFlowStatistics::GetBandwidth(int which, int* rate, ULONGLONG* total) {
  if (rate == nullptr) return E_INVALIDARG;
  uint64_t bytes = 0;
  switch (which) {
    case 0:
      *rate = static_cast<int>(downloadMeter_.GetSpeed());
      bytes = downloadBase_ + downloadTotal_;
      break;
    case 1:
      *rate = static_cast<int>(uploadMeter_.GetSpeed());
      bytes = uploadBase_ + uploadTotal_;
      break;
    case 2:
      *rate = 0;
      break;
    default:
      return E_INVALIDARG;
  }
  if (total != nullptr) *total = bytes;
  return S_OK;
}

HRESULT CGlobalFlowStatistics::GetChannelFlow(bool download, int channel, int* rate, ULONGLONG* total) const {
  if (rate == nullptr || total == nullptr || channel < 0 || channel >= kChannelCount) return E_INVALIDARG;
  const ChannelFlow& flow = channels_[channel];
  if (download) {
    *rate = static_cast<int>(flow.downloadSpeed);
    *total = flow.downloadBytes + (channel == 6 ? removedTaskBytes_ : 0);
  } else {
    *rate = static_cast<int>(flow.uploadSpeed);
    *total = flow.uploadBytes;
  }
  return S_OK;
}

}  // namespace QzTessary
