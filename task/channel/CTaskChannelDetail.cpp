/*
 * Holds the figures of one resource type and answers clients from them. A sample sets the size and
 * feeds the meter; the owner reads MeterSpeed, scales it and hands it back through SetSpeed, and
 * that scaled value is what clients get.
 */
#include "task/channel/CTaskChannelDetail.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CTaskChannelDetail::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskChannelDetail, ITaskChannelDetail>(),
      tessary::platform::ImplementationEntry<CTaskChannelDetail>(),
  };
  return kMap;
}

HRESULT CTaskChannelDetail::GetResourceType(ULONG* type) {
  if (type == nullptr) return E_INVALIDARG;
  *type = resourceType_;
  return S_OK;
}

HRESULT CTaskChannelDetail::GetDownloadSize(ULONGLONG* bytes) {
  if (bytes == nullptr) return E_INVALIDARG;
  *bytes = downloadSize_ == kUnsetSize ? 0 : downloadSize_;
  return S_OK;
}

// An unset size hides the stored speed: the answer is 0 until the first sample, which may itself
// be 0 bytes.
HRESULT CTaskChannelDetail::GetDownloadSpeed(ULONG* bytesPerSecond) {
  if (bytesPerSecond == nullptr) return E_INVALIDARG;
  *bytesPerSecond = downloadSize_ == kUnsetSize ? 0 : downloadSpeed_;
  return S_OK;
}

void CTaskChannelDetail::AddSample(uint64_t bytes, uint32_t tick) {
  downloadSize_ = bytes;
  meter_.AddSample(bytes, tick);
}

uint32_t CTaskChannelDetail::MeterSpeed() { return downloadSize_ == kUnsetSize ? 0 : meter_.GetSpeed(); }

}  // namespace QzTessary
