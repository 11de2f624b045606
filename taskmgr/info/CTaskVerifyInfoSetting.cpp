/*
 * Keeps a TaskVerifyInfo record inside a COM object and moves its fields across the interface
 * boundary. Setters copy the caller's data into info_ and getters copy it out again, so no pointer
 * into the record is handed out. The byte-array fields go through two size-checked templates here,
 * the other fields mostly through the helpers of InfoSettingValues.h. CopyTaskVerifyInfo works the
 * other way round: it reads an ITaskVerifyInfo through its getters alone and fills a plain record
 * from it.
 */
#include "taskmgr/info/CTaskVerifyInfoSetting.h"

#include <algorithm>

#include "platform/com/BstrHolder.h"
#include "platform/com/ComObject.h"
#include "taskmgr/info/InfoSettingValues.h"

namespace QzTessary {

namespace {

// N comes from the field's own type, so the copy length follows the record. The interface passes
// no length with `out`, so the caller must provide room for N bytes.
template <size_t N>
HRESULT CopyBytesOut(const std::array<uint8_t, N>& value, BYTE* out) {
  if (out == nullptr) return E_INVALIDARG;
  std::copy(value.begin(), value.end(), out);
  return S_OK;
}

// Reads exactly N bytes from `bytes`, however many the caller meant to pass. A null pointer is
// refused before the field is touched, so the earlier value stays.
template <size_t N>
HRESULT StoreBytes(const BYTE* bytes, std::array<uint8_t, N>& field) {
  if (bytes == nullptr) return E_INVALIDARG;
  std::copy(bytes, bytes + N, field.begin());
  return S_OK;
}

}  // namespace

// Both ids lead to the same ITaskVerifyInfoSetting base. The reading interface needs its id named
// because the entry's type would otherwise supply the setting interface's id.
std::span<const tessary::platform::InterfaceEntry> CTaskVerifyInfoSetting::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTaskVerifyInfoSetting, ITaskVerifyInfoSetting>(IID_ITaskVerifyInfo),
      tessary::platform::InterfaceEntryFor<CTaskVerifyInfoSetting, ITaskVerifyInfoSetting>(),
  };
  return kMap;
}

HRESULT CTaskVerifyInfoSetting::CreateInstance(ITaskVerifyInfoSetting** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Holds the only reference until Detach passes it to the caller. As the out pointer was cleared
  // first, a failed creation leaves it null.
  tessary::platform::ComPtr<tessary::platform::ComObject<CTaskVerifyInfoSetting>> made;
  if (FAILED(tessary::platform::ComObject<CTaskVerifyInfoSetting>::Create(made))) return E_OUTOFMEMORY;
  *out = made.Detach();
  return S_OK;
}

HRESULT CTaskVerifyInfoSetting::GetCid(BYTE* cid) { return CopyBytesOut(info_.cid, cid); }
HRESULT CTaskVerifyInfoSetting::GetGcid(BYTE* gcid) { return CopyBytesOut(info_.gcid, gcid); }
HRESULT CTaskVerifyInfoSetting::GetGcidSource(ULONG* source) { return CopyValueOut(info_.gcidSource, source); }

// `size` is the buffer's capacity on entry and the stored length on return, also when the buffer
// is too small. With 40 bytes stored, a call with size 0 and no buffer returns E_OUTOFMEMORY and
// sets size to 40; a second call with 40 bytes of room gets the data. With nothing stored, the
// first call already succeeds.
HRESULT CTaskVerifyInfoSetting::GetBcidOrPartHash(BYTE* buffer, ULONG* size) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return E_INVALIDARG;
  // The capacity must be saved here, since the next statement overwrites it with the stored
  // length.
  const ULONG given = *size;
  *size = static_cast<ULONG>(info_.bcidOrPartHash.size());
  if (given < *size) return E_OUTOFMEMORY;
  // A size query may pass no buffer; there is then nothing to copy.
  if (buffer != nullptr) std::copy(info_.bcidOrPartHash.begin(), info_.bcidOrPartHash.end(), buffer);
  return S_OK;
}

HRESULT CTaskVerifyInfoSetting::GetBlockSize(ULONG* size) { return CopyValueOut(info_.blockSize, size); }
// The cast gives the value the same type as the out parameter.
HRESULT CTaskVerifyInfoSetting::GetFileSize(ULONGLONG* size) {
  return CopyValueOut(static_cast<ULONGLONG>(info_.fileSize), size);
}
HRESULT CTaskVerifyInfoSetting::GetControlFlag(ULONG* flag) { return CopyValueOut(info_.controlFlag, flag); }
HRESULT CTaskVerifyInfoSetting::GetSeedServerThreshold(ULONG* threshold) {
  return CopyValueOut(info_.seedServerThreshold, threshold);
}
HRESULT CTaskVerifyInfoSetting::GetPubFileSizeThreshold(ULONG* threshold) {
  return CopyValueOut(info_.pubFileSizeThreshold, threshold);
}
HRESULT CTaskVerifyInfoSetting::GetLinkRank(BYTE* rank) { return CopyValueOut(info_.linkRank, rank); }
HRESULT CTaskVerifyInfoSetting::GetDspiderControlFlag(BYTE* flag) {
  return CopyValueOut(info_.dspiderControlFlag, flag);
}
HRESULT CTaskVerifyInfoSetting::GetFileExternName(BSTR* name) { return CopyTextOut(info_.fileExternName, name); }
HRESULT CTaskVerifyInfoSetting::GetDownloadStrategy(ULONG* strategy) {
  return CopyValueOut(info_.downloadStrategy, strategy);
}
HRESULT CTaskVerifyInfoSetting::GetFileHash(BYTE* hash) { return CopyBytesOut(info_.fileHash, hash); }
HRESULT CTaskVerifyInfoSetting::GetAichHash(BYTE* hash) { return CopyBytesOut(info_.aichHash, hash); }

HRESULT CTaskVerifyInfoSetting::SetCid(const BYTE* cid) { return StoreBytes(cid, info_.cid); }
HRESULT CTaskVerifyInfoSetting::SetGcid(const BYTE* gcid) { return StoreBytes(gcid, info_.gcid); }
HRESULT CTaskVerifyInfoSetting::SetGcidSource(ULONG source) { return StoreValue<uint32_t>(source, info_.gcidSource); }

// A length of 0 empties the stored bytes, and only then may the pointer be null. Any other length
// replaces the old contents as a whole.
HRESULT CTaskVerifyInfoSetting::SetBcidOrPartHash(const BYTE* bytes, ULONG length) {
  if (length != 0 && bytes == nullptr) return E_INVALIDARG;
  info_.bcidOrPartHash.assign(bytes, bytes + length);
  return S_OK;
}

HRESULT CTaskVerifyInfoSetting::SetBlockSize(ULONG size) { return StoreValue<uint32_t>(size, info_.blockSize); }
HRESULT CTaskVerifyInfoSetting::SetFileSize(ULONGLONG size) { return StoreValue<uint64_t>(size, info_.fileSize); }
HRESULT CTaskVerifyInfoSetting::SetControlFlag(ULONG flag) { return StoreValue<uint32_t>(flag, info_.controlFlag); }
HRESULT CTaskVerifyInfoSetting::SetSeedServerThreshold(ULONG threshold) {
  return StoreValue<uint32_t>(threshold, info_.seedServerThreshold);
}
HRESULT CTaskVerifyInfoSetting::SetPubFileSizeThreshold(ULONG threshold) {
  return StoreValue<uint32_t>(threshold, info_.pubFileSizeThreshold);
}
HRESULT CTaskVerifyInfoSetting::SetLinkRank(BYTE rank) { return StoreValue<uint8_t>(rank, info_.linkRank); }
HRESULT CTaskVerifyInfoSetting::SetDspiderControlFlag(BYTE flag) {
  return StoreValue<uint8_t>(flag, info_.dspiderControlFlag);
}
HRESULT CTaskVerifyInfoSetting::SetFileExternName(const WCHAR* name) {
  return StoreTextOrEmpty(name, info_.fileExternName);
}
HRESULT CTaskVerifyInfoSetting::SetDownloadStrategy(ULONG strategy) {
  return StoreValue<uint32_t>(strategy, info_.downloadStrategy);
}
HRESULT CTaskVerifyInfoSetting::SetFileHash(const BYTE* hash) { return StoreBytes(hash, info_.fileHash); }
HRESULT CTaskVerifyInfoSetting::SetAichHash(const BYTE* hash) { return StoreBytes(hash, info_.aichHash); }

// `record` is overwritten field by field. Both arguments must be valid, and the getters' results
// are not looked at.
void CopyTaskVerifyInfo(ITaskVerifyInfo* info, TaskVerifyInfo& record) {
  info->GetCid(record.cid.data());
  info->GetGcid(record.gcid.data());
  ULONG value = 0;
  info->GetGcidSource(&value);
  record.gcidSource = value;
  ULONG size = 0;
  // Asks for the length only. The result cannot serve as a check here, because this class answers
  // such a query with E_OUTOFMEMORY whenever bytes are stored; the size written back is what
  // counts.
  info->GetBcidOrPartHash(nullptr, &size);
  record.bcidOrPartHash.clear();
  if (size > 0) {
    // The vector must have its full length before the second call, which writes through data() and
    // takes `size` as the room available.
    record.bcidOrPartHash.resize(size);
    info->GetBcidOrPartHash(record.bcidOrPartHash.data(), &size);
  }
  info->GetBlockSize(&value);
  record.blockSize = value;
  ULONGLONG fileSize = 0;
  info->GetFileSize(&fileSize);
  record.fileSize = fileSize;
  info->GetControlFlag(&value);
  record.controlFlag = value;
  info->GetSeedServerThreshold(&value);
  record.seedServerThreshold = value;
  info->GetPubFileSizeThreshold(&value);
  record.pubFileSizeThreshold = value;
  info->GetLinkRank(&record.linkRank);
  info->GetDspiderControlFlag(&record.dspiderControlFlag);
  BSTR name = nullptr;
  info->GetFileExternName(&name);
  tessary::platform::BstrHolder held;
  // The holder takes over the BSTR the getter allocated and frees it at the end of the function,
  // after the text has been copied into the record.
  held.Attach(name);
  record.fileExternName = held.ToU16String();
  info->GetDownloadStrategy(&value);
  record.downloadStrategy = value;
  info->GetFileHash(record.fileHash.data());
  info->GetAichHash(record.aichHash.data());
}

}  // namespace QzTessary
