/*
 * Holds the parsed parts of an ed2k link and copies them out on request. Values are fixed at
 * creation, and the getters for size and hash refuse a null pointer.
 */
#include "tasktypes/emule/CEd2kUrlInfo.h"

#include <cstring>

#include "tasktypes/BstrOut.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CEd2kUrlInfo::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CEd2kUrlInfo, IEd2kUrlInfo>(),
      tessary::platform::ImplementationEntry<CEd2kUrlInfo>(),
  };
  return kMap;
}

HRESULT CEd2kUrlInfo::Create(uint64_t fileSize, std::u16string fileName, const uint8_t* hash,
                             tessary::platform::ComPtr<IEd2kUrlInfo>& info) {
  FileHash bytes{};
  // Reads 16 bytes, so a hash that is not null must point to at least that many.
  if (hash != nullptr) std::memcpy(bytes.data(), hash, bytes.size());
  tessary::platform::ComPtr<Object> made;
  // Whatever the cause, a failed creation is reported as E_FAIL and info is not assigned.
  if (FAILED(Object::Create(made, fileSize, std::move(fileName), bytes))) return E_FAIL;
  info = made.Get();
  return S_OK;
}

HRESULT CEd2kUrlInfo::GetFileName(BSTR* name) { return TextToOut(fileName_, name); }

HRESULT CEd2kUrlInfo::GetFileSize(ULONGLONG* size) {
  if (size == nullptr) return E_INVALIDARG;
  *size = fileSize_;
  return S_OK;
}

HRESULT CEd2kUrlInfo::GetFileHash(BYTE* hash) {
  if (hash == nullptr) return E_INVALIDARG;
  // The call carries no length: the caller's buffer must have room for 16 bytes.
  std::memcpy(hash, fileHash_.data(), fileHash_.size());
  return S_OK;
}

}  // namespace QzTessary
