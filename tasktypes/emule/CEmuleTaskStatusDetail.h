#pragma once

// The status detail of an Emule task: the common figures, the download
// speed of the run once more as the P2sp speed, the four peer counts (which
// the engine does not report: they read 0, and so never change) and the two
// content-id flags. The
// setters answer whether the value changed, so the task can name the
// changes in the masks of its two status-detail events.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>

#include "task/SetIfChanged.h"
#include "task/detail/CTaskStatusDetailT.h"
#include "tasktypes/emule/IEmuleTask.h"

namespace QzTessary {

// Mask bits of IEmuleTaskStatusDetailEvent (0x1 to 0x8, the peer counts,
// never change).
inline constexpr uint32_t kEmuleDetailP2spDownloadSpeed = 0x10;
inline constexpr uint32_t kEmuleDetailCidReceived = 0x40;
inline constexpr uint32_t kEmuleDetailGcidReceived = 0x80;

class CEmuleTaskStatusDetail : public CTaskStatusDetailT<IEmuleTaskStatusDetail> {
 public:
  // Bits of the Emule flags.
  static constexpr uint32_t kCidReceived = 0x1;
  static constexpr uint32_t kGcidReceived = 0x2;

  // The total peer count.
  uint32_t GetTypeSpecific() const override { return kNoPeers; }

  // IEmuleTaskStatusDetail.
  HRESULT GetTotalPeerCount(ULONG* count) override { return Out(count, kNoPeers); }
  HRESULT GetConnectedPeerCount(ULONG* count) override { return Out(count, kNoPeers); }
  HRESULT GetConnectedSeedPeerCount(ULONG* count) override { return Out(count, kNoPeers); }
  HRESULT GetTransferingPeerCount(ULONG* count) override { return Out(count, kNoPeers); }
  HRESULT GetP2spDownloadSpeed(ULONG* speed) override { return Out(speed, p2spDownloadSpeed_); }
  HRESULT IsCidReceived() override { return (emuleFlags_ & kCidReceived) != 0 ? S_OK : S_FALSE; }
  HRESULT IsGcidReceived() override { return (emuleFlags_ & kGcidReceived) != 0 ? S_OK : S_FALSE; }

  // Set-if-changed: true when the value changed.
  bool SetEmuleFlag(uint32_t flag, bool on) {
    return AssignIfChanged(emuleFlags_, on ? (emuleFlags_ | flag) : (emuleFlags_ & ~flag));
  }
  bool SetP2spDownloadSpeed(uint32_t speed) { return AssignIfChanged(p2spDownloadSpeed_, speed); }

  uint32_t GetEmuleFlags() const { return emuleFlags_; }

 protected:
  CEmuleTaskStatusDetail() = default;

 private:
  static constexpr uint32_t kNoPeers = 0;

  // Owning thread only.
  uint32_t p2spDownloadSpeed_ = 0;
  uint32_t emuleFlags_ = 0;
};

}  // namespace QzTessary
