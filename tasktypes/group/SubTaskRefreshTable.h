#pragma once

// What a group's chosen sub-tasks have done, one record per sub-task and an
// aggregate that is always their field-wise sum (unsigned, wrapping), except
// where ZeroChannelSpeeds and ResetTransfers say otherwise. The group shows
// the aggregate as its own sizes, speeds and channel figures.
//
// Threads: owning thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace QzTessary {

class CTask;

struct SubTaskRefreshInfo {
  static constexpr size_t kChannels = 7;

  uint64_t ReceiveSize = 0;
  uint64_t SendSize = 0;
  uint64_t TotalReceiveValidSize = 0;
  uint64_t TotalReceiveSize = 0;
  uint64_t TotalSendSize = 0;
  uint64_t ResourceSize = 0;
  uint32_t DownloadSpeed = 0;
  uint32_t UploadSpeed = 0;
  std::array<uint32_t, kChannels> ChannelSpeeds{};
  std::array<uint64_t, kChannels> ChannelSizes{};
  std::array<uint32_t, kChannels> ChannelCounters{};

  bool operator==(const SubTaskRefreshInfo&) const = default;
  // Every field of `other` added (sign +1) or taken away (-1).
  void Accumulate(const SubTaskRefreshInfo& other, int sign);
  // The record of a loaded sub-task: the four sizes of its main record, the
  // sizes and speeds of its status detail and the channel figures of its
  // full object's channel info, each when there.
  static SubTaskRefreshInfo Snapshot(CTask& task);
};

class SubTaskRefreshTable {
 public:
  const SubTaskRefreshInfo& Aggregate() const { return aggregate_; }
  // The record of `id`, made (all zero) when it has none.
  SubTaskRefreshInfo& GetSubTaskInfo(uint64_t id) { return records_[id]; }
  // The record of `id` becomes `record`; the aggregate follows.
  void Update(uint64_t id, const SubTaskRefreshInfo& record);
  // One sized column of a stored row: the record's field and the aggregate's
  // take `value`.
  void SetStoredField(uint64_t id, uint64_t SubTaskRefreshInfo::*field, uint64_t value);
  void SetStoredChannelSizes(uint64_t id, const std::array<uint64_t, SubTaskRefreshInfo::kChannels>& sizes);
  // The record of `id` leaves, and what it added to the aggregate with it.
  void Remove(uint64_t id);
  // A stopped, finished or failed group shows no channel speeds.
  void ZeroChannelSpeeds() { aggregate_.ChannelSpeeds.fill(0); }
  // A re-download: everything transferred becomes 0, in the aggregate and
  // in every record; ResourceSize and the channel counters stay.
  void ResetTransfers();
  size_t GetRecordCount() const { return records_.size(); }

 private:
  SubTaskRefreshInfo aggregate_;
  std::map<uint64_t, SubTaskRefreshInfo> records_;
};

}  // namespace QzTessary
