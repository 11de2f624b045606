#pragma once

// The channel info of one task (ITaskChannelInfo): per channel the bytes
// received in total, the current speed and a speed meter over the run
// sizes, the two common-P2s server counters and five common-P2p peer
// counters, the task's block list and the tracked channel details. The full
// object makes it on first use and feeds it after each engine poll; the
// types' updaters refresh its speeds. Every task type uses this one class.
//
// Channel index everywhere: 0 Origin, 1 CommonP2p, 2 CommonP2s, 3 Offline,
// 4 Vip, 5 InnerNat, 6 FreeDcdn. The setters OR the change-mask bits of what
// changed into `mask` (the second argument of
// ITaskChannelInfoEvent::OnChannelInfoChanged).
//
// The link to the task is not counted: the full object holds this object,
// the main object holds the full object, and a counted link back would keep
// all three alive for ever. The full object sets the link and clears it
// when its main object goes; a client that keeps the channel info longer
// sees no task (GetTask: null, the Origin and CommonP2p sizes:
// KRN_E_OBJECT_DETACHED) and the last figures otherwise.
//
// Threads: owning thread only.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "task/channel/CTaskChannelDetail.h"
#include "task/channel/ITaskChannelInfo.h"
#include "task/channel/TaskBlockList.h"
#include "task/speed/CSpeedElement.h"

namespace QzTessary {

class CTask;

class CTaskChannelInfo : public tessary::platform::ObjectRoot, public ITaskChannelInfo {
 public:
  using Sizes = std::array<uint64_t, kTaskChannelCount>;
  using Values = std::array<uint32_t, kTaskChannelCount>;

  static constexpr uint32_t kSizeBits[kTaskChannelCount] = {0x2, 0x8, 0x4, 0x10, 0x20, 0x2000, 0x8000};
  static constexpr uint32_t kSpeedBits[kTaskChannelCount] = {0x100, 0x400, 0x200, 0x800, 0x1000, 0x4000, 0x10000};
  static constexpr uint32_t kServerCounterBit = 0x40;  // counters 0 and 1
  static constexpr uint32_t kPeerCounterBit = 0x80;    // counters 2 to 6

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  CTaskChannelInfo() = default;

  // ITaskChannelInfo.
  HRESULT GetTask(ITask** task) override;
  HRESULT GetBlockCount(ULONG* count) override;
  HRESULT GetBlockItem(ULONG index, ULONGLONG* begin, ULONGLONG* end, ULONG* channel) override;
  HRESULT GetOriginChannelDownloadSize(ULONGLONG* bytes) override;
  HRESULT GetCommonP2pChannelDownloadSize(ULONGLONG* bytes) override;
  HRESULT GetCommonP2sChannelDownloadSize(ULONGLONG* bytes) override { return ReadSize(2, bytes); }
  HRESULT GetOfflineChannelDownloadSize(ULONGLONG* bytes) override { return ReadSize(3, bytes); }
  HRESULT GetVipChannelDownloadSize(ULONGLONG* bytes) override { return ReadSize(4, bytes); }
  HRESULT GetInnerNatChannelDownloadSize(ULONGLONG* bytes) override { return ReadSize(5, bytes); }
  HRESULT GetCommonP2sChannelServerInfo(ULONG* first, ULONG* second) override;
  HRESULT GetCommonP2pChannelPeerInfo(ULONG* first, ULONG* second, ULONG* third, ULONG* fourth,
                                      ULONG* fifth) override;
  HRESULT GetOriginChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(0, speed); }
  HRESULT GetCommonP2pChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(1, speed); }
  HRESULT GetCommonP2sChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(2, speed); }
  HRESULT GetOfflineChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(3, speed); }
  HRESULT GetVipChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(4, speed); }
  HRESULT GetInnerNatChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(5, speed); }
  HRESULT GetFreeDcdnChannelDownloadSpeed(ULONG* speed) override { return ReadSpeed(6, speed); }
  HRESULT GetFreeDcdnChannelDownloadSize(ULONGLONG* bytes) override { return ReadSize(6, bytes); }
  HRESULT TrackChannel(ULONG resourceType, ITaskChannelDetail** detail) override;

  // ---- For the full object, the loaders and the types.

  void SetTask(CTask* task) { task_ = task; }
  CTask* GetTaskObject() const { return task_; }

  // True when any size changed.
  bool SetDownloadSizes(const Sizes& sizes, uint32_t& mask);
  // Null does nothing.
  void SetCounters(const uint32_t* counters, uint32_t& mask);
  void SetSpeeds(const Values& speeds, uint32_t& mask);
  // One sample per channel meter: the run sizes of one engine answer.
  void AddRunSamples(const Sizes& runSizes, uint32_t tick);
  // The meters start again from each channel's size, now; speeds 0; no bits.
  void ResetSpeeds();
  // No blocks, sizes and speeds 0, and meters whose first sample gives 0.
  void Reset();
  // The channel and detail speeds from the meters, shared out of the task's
  // own speed `taskSpeed`.
  void Refresh(uint32_t taskSpeed, uint32_t& mask);

  const std::vector<TaskBlockItem>& GetBlocks() const { return blocks_; }
  void SetBlocks(std::vector<TaskBlockItem> blocks) { blocks_ = std::move(blocks); }
  uint32_t Speed(size_t channel) const { return speeds_[channel]; }
  uint64_t Size(size_t channel) const { return sizes_[channel]; }
  uint32_t Counter(size_t channel) const { return counters_[channel]; }

 private:
  using DetailObject = tessary::platform::ComObject<CTaskChannelDetail>;

  HRESULT ReadSize(size_t channel, ULONGLONG* bytes) const;
  HRESULT ReadSpeed(size_t channel, ULONG* speed) const;
  // The channel's size plus the bytes no channel accounts for, when this is
  // the channel that carries them.
  HRESULT ReadSizeWithUnattributed(size_t channel, bool carriesOriginOnly, ULONGLONG* bytes) const;

  // Owning thread only.
  std::vector<TaskBlockItem> blocks_;
  std::array<CSpeedElement, kTaskChannelCount> meters_;
  Values speeds_{};
  Sizes sizes_{};
  std::array<uint32_t, kTaskChannelCount> counters_{};
  CTask* task_ = nullptr;
  // At most one per resource type.
  std::vector<tessary::platform::ComPtr<DetailObject>> details_;
};

}  // namespace QzTessary
