#pragma once

// The status detail of a P2sp task: the common figures and the engine's
// resource counts, the four P2sp flags and the origin file name. The task
// fills it from its flag word and from each engine answer; the setters
// answer whether the value changed, so the task can name the changes in the
// masks of its two status-detail events.
//
// Threads: owning thread only.

#include <cstdint>
#include <span>
#include <string>

#include "task/detail/CTaskStatusDetailT.h"
#include "tasktypes/StatusDetailMasks.h"
#include "tasktypes/p2sp/IP2spTaskStatusDetail.h"

namespace QzTessary {

// Mask bits of IP2spTaskStatusDetailEvent.
inline constexpr uint32_t kP2spDetailUsingResourceCount = 0x4;
inline constexpr uint32_t kP2spDetailTotalResourceCount = 0x10;
inline constexpr uint32_t kP2spDetailServerResourceCount = 0x20;
inline constexpr uint32_t kP2spDetailCidReceived = 0x40;
inline constexpr uint32_t kP2spDetailGcidReceived = 0x80;
// The task's display URL, which the detail does not hold.
inline constexpr uint32_t kP2spDetailDisplayUrl = 0x100;
inline constexpr uint32_t kP2spDetailOriginFileName = 0x800;

// The masks of one change, for the two events.
struct P2spStatusMasks {
  uint32_t detail = 0;
  uint32_t p2sp = 0;
};

class CP2spTaskStatusDetail : public CTaskStatusDetailT<IP2spTaskStatusDetail>,
                              public IP2spTaskStatusDetail2,
                              public IP2spTaskStatusDetail3 {
 public:
  // Bits of the P2sp flags: the low four of the task's P2sp flag word.
  static constexpr uint32_t kOriginResourceUsed = 0x1;
  static constexpr uint32_t kOriginSupportsRange = 0x2;
  static constexpr uint32_t kCidReceived = 0x4;
  static constexpr uint32_t kGcidReceived = 0x8;
  static constexpr uint32_t kAllFlags = 0xF;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The total resource count.
  uint32_t GetTypeSpecific() const override { return totalResourceCount_; }

  // IP2spTaskStatusDetail.
  HRESULT IsOriginResourceUsed() override { return Answer(kOriginResourceUsed); }
  HRESULT IsOriginResourceSupportRange() override { return Answer(kOriginSupportsRange); }
  HRESULT GetUsingResourceCount(ULONG* count) override { return Out(count, usingResourceCount_); }
  HRESULT GetAdditionalResourceCount(ULONG* count) override { return Out(count, 0u); }
  HRESULT GetTotalResourceCount(ULONG* count) override { return Out(count, totalResourceCount_); }
  // Always the total count: the engine reports one figure for both.
  HRESULT GetServerResourceCount(ULONG* count) override { return Out(count, totalResourceCount_); }
  HRESULT IsCidReceived() override { return Answer(kCidReceived); }
  HRESULT IsGcidReceived() override { return Answer(kGcidReceived); }
  // Never set by the P2sp task: 0.
  HRESULT GetResourceException(ULONG* value) override { return Out(value, 0u); }
  HRESULT GetOriginFileName(BSTR* name) override;

  // Set-if-changed: true when the value changed.
  bool SetP2spFlags(uint32_t flags);
  bool SetP2spFlag(uint32_t flag, bool on) { return SetP2spFlags(on ? (p2spFlags_ | flag) : (p2spFlags_ & ~flag)); }
  bool SetUsingResourceCount(uint32_t count);
  // The total and the server count.
  bool SetTotalResourceCount(uint32_t count);
  bool SetOriginFileName(const std::u16string& name);

  uint32_t GetP2spFlags() const { return p2spFlags_; }
  uint64_t GetRemainderPeriodValue() const { return remainderPeriod_; }
  uint64_t GetResourceSizeValue() const { return resourceSize_; }
  uint32_t GetTotalResourceCountValue() const { return totalResourceCount_; }
  uint32_t GetUsingResourceCountValue() const { return usingResourceCount_; }
  const std::u16string& GetOriginFileNameValue() const { return originFileName_; }

 protected:
  CP2spTaskStatusDetail() = default;

 private:
  HRESULT Answer(uint32_t flag) const { return (p2spFlags_ & flag) != 0 ? S_OK : S_FALSE; }

  // Owning thread only.
  uint32_t p2spFlags_ = 0;
  uint32_t usingResourceCount_ = 0;
  uint32_t totalResourceCount_ = 0;
  std::u16string originFileName_;
};

}  // namespace QzTessary
