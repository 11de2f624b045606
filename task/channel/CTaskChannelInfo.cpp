/*
 * Keeps a task's channel figures and answers clients from the stored values. The setters compare
 * new values with old ones and gather bits for what moved. Run samples only feed the meters; a
 * later Refresh turns the meters into the speeds that the getters return, and brings the tracked
 * details to the same scale. Sizes, speeds and meters share one channel index, while the counters
 * are indexed separately.
 */
#include "task/channel/CTaskChannelInfo.h"

#include "platform/time/TimeFunctions.h"
#include "task/CTask.h"
#include "task/CTaskExtra.h"
#include "task/SetIfChanged.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

constexpr size_t kOrigin = 0;
constexpr size_t kCommonP2p = 1;
constexpr size_t kCommonP2s = 2;
constexpr size_t kInnerNat = 5;
constexpr size_t kServerCounters = 2;

// A stored size that went negative (as a signed count) reads as 0.
uint64_t NonNegative(uint64_t value) { return static_cast<int64_t>(value) < 0 ? 0 : value; }

// Rounds down, and multiplies first because dividing first would turn most shares into 0. The
// total must not be 0. Share(300, 1000, 400) is 750.
uint32_t Share(uint64_t part, uint64_t whole, uint64_t total) {
  return static_cast<uint32_t>(part * whole / total);
}

// Two detail speeds that together exceed the channel speed they run on are
// scaled down to it, keeping their ratio.
void CapPair(CTaskChannelDetail* first, CTaskChannelDetail* second, uint64_t cap) {
  // A missing detail counts as 0, so a lone one is capped too. Speeds 300 and 100 under a cap of
  // 200 become 150 and 50.
  uint64_t a = first != nullptr ? first->Speed() : 0;
  uint64_t b = second != nullptr ? second->Speed() : 0;
  // Past this return a + b is above the cap, so the divisor below cannot be 0.
  if (a + b <= cap) return;
  if (first != nullptr) first->SetSpeed(Share(cap, a, a + b));
  if (second != nullptr) second->SetSpeed(Share(cap, b, a + b));
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CTaskChannelInfo::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskChannelInfo, ITaskChannelInfo>(),
      tessary::platform::ImplementationEntry<CTaskChannelInfo>(),
  };
  return kMap;
}

HRESULT CTaskChannelInfo::GetTask(ITask** task) {
  // The out pointer must arrive null, so an interface the caller still holds is not overwritten
  // unreleased.
  if (task == nullptr || *task != nullptr) return E_POINTER;
  return task_ != nullptr ? task_->GetTaskInterface(task) : S_OK;
}

HRESULT CTaskChannelInfo::GetBlockCount(ULONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<ULONG>(blocks_.size());
  return S_OK;
}

HRESULT CTaskChannelInfo::GetBlockItem(ULONG index, ULONGLONG* begin, ULONGLONG* end, ULONG* channel) {
  if (begin == nullptr || end == nullptr || channel == nullptr) return E_INVALIDARG;
  if (index >= blocks_.size()) return GEN_E_NOT_FOUND;
  *begin = blocks_[index].begin;
  *end = blocks_[index].end;
  *channel = blocks_[index].channel;
  return S_OK;
}

HRESULT CTaskChannelInfo::ReadSizeWithUnattributed(size_t channel, bool carriesOriginOnly, ULONGLONG* bytes) const {
  if (bytes == nullptr) return E_POINTER;
  if (task_ == nullptr) return KRN_E_OBJECT_DETACHED;
  uint64_t size = sizes_[channel];
  CTaskExtra* extra = task_->GetExtra();
  bool originOnly = extra != nullptr && extra->IsOriginResourceOnly();
  // The two callers pass opposite flags, so exactly one of them adds the remainder and it is not
  // counted twice. With 1000 valid bytes and sizes that sum to 900, an origin-only task adds 100
  // to Origin; another task, or one without an extra, adds it to CommonP2p.
  if (originOnly == carriesOriginOnly) {
    uint64_t attributed = 0;
    for (uint64_t each : sizes_) attributed += each;
    uint64_t valid = task_->GetMainData().TotalReceiveValidSize;
    // The channels may sum to more than the valid size; without this test the unsigned difference
    // would wrap.
    if (valid > attributed) size += valid - attributed;
  }
  *bytes = NonNegative(size);
  return S_OK;
}

HRESULT CTaskChannelInfo::GetOriginChannelDownloadSize(ULONGLONG* bytes) {
  return ReadSizeWithUnattributed(kOrigin, true, bytes);
}

HRESULT CTaskChannelInfo::GetCommonP2pChannelDownloadSize(ULONGLONG* bytes) {
  return ReadSizeWithUnattributed(kCommonP2p, false, bytes);
}

HRESULT CTaskChannelInfo::ReadSize(size_t channel, ULONGLONG* bytes) const {
  if (bytes == nullptr) return E_POINTER;
  *bytes = NonNegative(sizes_[channel]);
  return S_OK;
}

HRESULT CTaskChannelInfo::ReadSpeed(size_t channel, ULONG* speed) const {
  if (speed == nullptr) return E_POINTER;
  *speed = speeds_[channel];
  return S_OK;
}

HRESULT CTaskChannelInfo::GetCommonP2sChannelServerInfo(ULONG* first, ULONG* second) {
  if (first == nullptr || second == nullptr) return E_POINTER;
  *first = counters_[0];
  *second = counters_[1];
  return S_OK;
}

HRESULT CTaskChannelInfo::GetCommonP2pChannelPeerInfo(ULONG* first, ULONG* second, ULONG* third, ULONG* fourth,
                                                      ULONG* fifth) {
  ULONG* outs[] = {first, second, third, fourth, fifth};
  // Checks the five pointers before the first write, so a failing call leaves the caller's values
  // untouched.
  for (ULONG* out : outs) {
    if (out == nullptr) return E_POINTER;
  }
  for (size_t i = 0; i < 5; ++i) *outs[i] = counters_[kServerCounters + i];
  return S_OK;
}

HRESULT CTaskChannelInfo::TrackChannel(ULONG resourceType, ITaskChannelDetail** detail) {
  if (detail == nullptr || *detail != nullptr) return E_INVALIDARG;
  tessary::platform::ComPtr<DetailObject> found;
  for (const auto& each : details_) {
    if (each->ResourceType() == resourceType) found = each;
  }
  if (!found) {
    HRESULT created = DetailObject::Create(found, static_cast<uint32_t>(resourceType));
    if (FAILED(created)) return created;
    // The list keeps its own reference, so Refresh still updates the detail after the client lets
    // go, and a later call for this type finds the same object.
    details_.push_back(found);
  }
  return found->QueryInterface(IID_ITaskChannelDetail, reinterpret_cast<void**>(detail));
}

// Bits are only added to the mask, so one mask can collect the changes of several setters. New
// sizes for CommonP2p and InnerNat alone add 0x8 | 0x2000 = 0x2008.
bool CTaskChannelInfo::SetDownloadSizes(const Sizes& sizes, uint32_t& mask) {
  bool changed = false;
  for (size_t i = 0; i < kTaskChannelCount; ++i) {
    if (!AssignIfChanged(sizes_[i], sizes[i])) continue;
    mask |= kSizeBits[i];
    changed = true;
  }
  return changed;
}

void CTaskChannelInfo::SetCounters(const uint32_t* counters, uint32_t& mask) {
  if (counters == nullptr) return;
  // A non-null pointer must lead to kTaskChannelCount values, since this loop reads them all.
  for (size_t i = 0; i < kTaskChannelCount; ++i) {
    if (AssignIfChanged(counters_[i], counters[i])) mask |= i < kServerCounters ? kServerCounterBit : kPeerCounterBit;
  }
}

void CTaskChannelInfo::SetSpeeds(const Values& speeds, uint32_t& mask) {
  for (size_t i = 0; i < kTaskChannelCount; ++i) {
    if (AssignIfChanged(speeds_[i], speeds[i])) mask |= kSpeedBits[i];
  }
}

void CTaskChannelInfo::AddRunSamples(const Sizes& runSizes, uint32_t tick) {
  for (size_t i = 0; i < kTaskChannelCount; ++i) meters_[i].AddSample(runSizes[i], tick);
}

// Leaves the tracked details and their meters as they are.
void CTaskChannelInfo::ResetSpeeds() {
  uint32_t now = GetTickCount();
  for (size_t i = 0; i < kTaskChannelCount; ++i) meters_[i].Reset(sizes_[i], now);
  speeds_ = {};
}

// Counters, tracked details and the task link survive the reset.
void CTaskChannelInfo::Reset() {
  blocks_.clear();
  uint32_t now = GetTickCount();
  // An all-ones base: the first sample after the reset is below it.
  for (CSpeedElement& meter : meters_) meter.Reset(~uint64_t{0}, now);
  sizes_ = {};
  speeds_ = {};
}

// Meter speeds serve only as proportions: meters of 300 and 100 with a task speed of 1000 give 750
// and 250. As shares round down, the channel speeds never add up to more than the task speed.
void CTaskChannelInfo::Refresh(uint32_t taskSpeed, uint32_t& mask) {
  Values meterSpeeds{};
  uint64_t total = 0;
  for (size_t i = 0; i < kTaskChannelCount; ++i) {
    meterSpeeds[i] = meters_[i].GetSpeed();
    total += meterSpeeds[i];
  }
  Values speeds{};
  // If either is 0 the new speeds stay 0, which clears the old ones and reports their bits.
  if (taskSpeed != 0 && total != 0) {
    for (size_t i = 0; i < kTaskChannelCount; ++i) speeds[i] = Share(meterSpeeds[i], taskSpeed, total);
  }
  SetSpeeds(speeds, mask);

  // Resource types 5 and 6 run on CommonP2p and InnerNat, 7 and 8 on
  // CommonP2s.
  CTaskChannelDetail* byType[9] = {};
  for (const auto& detail : details_) {
    if (total == 0) {
      detail->SetSpeed(0);
      continue;
    }
    // Divides by the channels' total, not a total of the details, so both are on one scale. A
    // detail has its own meter, though, and can come out above its channel, hence the caps below.
    detail->SetSpeed(Share(detail->MeterSpeed(), taskSpeed, total));
    if (detail->ResourceType() >= 5 && detail->ResourceType() <= 8) byType[detail->ResourceType()] = detail.Get();
  }
  // The details are already at 0 here, so nothing is left to cap.
  if (total == 0) return;
  // The caps read speeds_, so SetSpeeds has to run first. The cast widens the sum, which could
  // overflow 32 bits.
  CapPair(byType[5], byType[6], uint64_t{speeds_[kCommonP2p]} + speeds_[kInnerNat]);
  CapPair(byType[7], byType[8], speeds_[kCommonP2s]);
}

}  // namespace QzTessary
