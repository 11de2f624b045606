/*
 * Keeps a group's totals up to date row by row instead of adding all rows again. Update takes a
 * row's stored values out of the aggregate and puts the new ones in, so the aggregate and the map
 * must change together. Snapshot reads a task into a row that Update can store, and Remove takes a
 * row's share back out.
 */
#include "tasktypes/group/SubTaskRefreshTable.h"

#include "task/CTask.h"
#include "task/CTaskExtra.h"
#include "task/detail/CTaskStatusDetail.h"

namespace QzTessary {

namespace {

// The cast narrows back to T after any promotion. The fields are unsigned, so a subtraction that
// wraps is undone exactly by the matching addition.
template <class T>
void AddSigned(T& to, T value, int sign) {
  to = static_cast<T>(sign > 0 ? to + value : to - value);
}

}  // namespace

void SubTaskRefreshInfo::Accumulate(const SubTaskRefreshInfo& o, int sign) {
  AddSigned(ReceiveSize, o.ReceiveSize, sign);
  AddSigned(SendSize, o.SendSize, sign);
  AddSigned(TotalReceiveValidSize, o.TotalReceiveValidSize, sign);
  AddSigned(TotalReceiveSize, o.TotalReceiveSize, sign);
  AddSigned(TotalSendSize, o.TotalSendSize, sign);
  AddSigned(ResourceSize, o.ResourceSize, sign);
  AddSigned(DownloadSpeed, o.DownloadSpeed, sign);
  AddSigned(UploadSpeed, o.UploadSpeed, sign);
  for (size_t c = 0; c < kChannels; ++c) {
    AddSigned(ChannelSpeeds[c], o.ChannelSpeeds[c], sign);
    AddSigned(ChannelSizes[c], o.ChannelSizes[c], sign);
    AddSigned(ChannelCounters[c], o.ChannelCounters[c], sign);
  }
}

SubTaskRefreshInfo SubTaskRefreshInfo::Snapshot(CTask& task) {
  SubTaskRefreshInfo record;
  const TaskMainData& data = task.GetMainData();
  record.TotalReceiveValidSize = data.TotalReceiveValidSize;
  record.TotalReceiveSize = data.TotalReceiveSize;
  record.TotalSendSize = data.TotalSendSize;
  record.ResourceSize = data.ResourceSize;
  // Without a detail these fields stay 0, and storing the record then takes the sub-task's earlier
  // speeds out of the aggregate.
  if (CTaskStatusDetail* detail = task.GetStatusDetailData()) {
    record.ReceiveSize = detail->ReceiveSize();
    record.SendSize = detail->SendSize;
    record.DownloadSpeed = detail->DownloadSpeed();
    record.UploadSpeed = detail->UploadSpeed;
  }
  if (CTaskExtra* extra = task.GetExtra()) {
    if (CTaskChannelInfo* channels = extra->GetOrCreateChannelInfo()) {
      for (size_t c = 0; c < kChannels; ++c) {
        record.ChannelSpeeds[c] = channels->Speed(c);
        record.ChannelSizes[c] = channels->Size(c);
        record.ChannelCounters[c] = channels->Counter(c);
      }
    }
  }
  return record;
}

void SubTaskRefreshTable::Update(uint64_t id, const SubTaskRefreshInfo& record) {
  // A new id gets a zero row, so taking it away changes nothing. The old row must leave before it
  // is overwritten: 500 in total, 200 stored and 350 new gives 300, then 650.
  SubTaskRefreshInfo& stored = records_[id];
  aggregate_.Accumulate(stored, -1);
  aggregate_.Accumulate(record, +1);
  stored = record;
}

void SubTaskRefreshTable::SetStoredField(uint64_t id, uint64_t SubTaskRefreshInfo::*field, uint64_t value) {
  SubTaskRefreshInfo& stored = records_[id];
  // The difference may wrap and still add up: going from 300 to 100 adds 2^64 - 200, which lowers
  // a total of 500 to 300.
  aggregate_.*field += value - stored.*field;
  stored.*field = value;
}

void SubTaskRefreshTable::SetStoredChannelSizes(uint64_t id,
                                                const std::array<uint64_t, SubTaskRefreshInfo::kChannels>& sizes) {
  SubTaskRefreshInfo& stored = records_[id];
  for (size_t c = 0; c < SubTaskRefreshInfo::kChannels; ++c) {
    aggregate_.ChannelSizes[c] += sizes[c] - stored.ChannelSizes[c];
    stored.ChannelSizes[c] = sizes[c];
  }
}

void SubTaskRefreshTable::Remove(uint64_t id) {
  auto found = records_.find(id);
  if (found == records_.end()) return;
  aggregate_.Accumulate(found->second, -1);
  records_.erase(found);
}

void SubTaskRefreshTable::ResetTransfers() {
  auto reset = [](SubTaskRefreshInfo& r) {
    r.ReceiveSize = r.SendSize = r.TotalReceiveValidSize = r.TotalReceiveSize = r.TotalSendSize = 0;
    r.DownloadSpeed = r.UploadSpeed = 0;
    r.ChannelSpeeds.fill(0);
    r.ChannelSizes.fill(0);
  };
  // Rows are cleared along with the aggregate; otherwise a later Update or Remove would take away
  // amounts the aggregate no longer holds.
  reset(aggregate_);
  for (auto& [id, record] : records_) reset(record);
}

}  // namespace QzTessary
