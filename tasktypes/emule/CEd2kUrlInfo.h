#pragma once

// An ed2k file link as the link parser read it: file name, size and the
// 16-byte ed2k hash. Immutable after creation. Only the Emule download
// helper's link parser makes these. Owning thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "tasktypes/emule/IEd2kUrlInfo.h"

namespace QzTessary {

class CEd2kUrlInfo : public tessary::platform::ObjectRoot, public IEd2kUrlInfo {
 public:
  using Object = tessary::platform::ComObject<CEd2kUrlInfo>;
  using FileHash = std::array<uint8_t, 16>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // The object with one reference; a null `hash` leaves the hash zero.
  static HRESULT Create(uint64_t fileSize, std::u16string fileName, const uint8_t* hash,
                        tessary::platform::ComPtr<IEd2kUrlInfo>& info);

  CEd2kUrlInfo(uint64_t fileSize, std::u16string fileName, const FileHash& hash)
      : fileName_(std::move(fileName)), fileSize_(fileSize), fileHash_(hash) {}

  HRESULT GetFileName(BSTR* name) override;
  HRESULT GetFileSize(ULONGLONG* size) override;
  HRESULT GetFileHash(BYTE* hash) override;

 private:
  // Immutable after construction.
  const std::u16string fileName_;
  const uint64_t fileSize_;
  const FileHash fileHash_;
};

}  // namespace QzTessary
