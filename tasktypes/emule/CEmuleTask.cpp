/*
 * Answers the outside getters and the set-if-changed setters of an Emule task from one in-memory
 * record, data_. A content hash counts as known only through its presence bit, so readers go
 * through GetCidField and GetGcidField, and the setters change bit and bytes together. The setters
 * touch memory only and report whether something changed; storing the new value and telling
 * listeners is the caller's work.
 */
#include "tasktypes/emule/CEmuleTask.h"

#include <cstring>

#include "tasktypes/BstrOut.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/emule/PlainEd2kLink.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// The buffer must have room for 20 bytes. It is left untouched while the hash is unknown, so a
// caller has to look at the result before reading it.
HRESULT CopyHash(BYTE* out, const tessary::CHash20* hash) {
  if (out == nullptr) return E_INVALIDARG;
  if (hash == nullptr) return KRN_E_HASH_NOT_READY;
  std::memcpy(out, hash->data(), 20);
  return S_OK;
}

// The hash and its presence bit together; null clears both.
bool SetHash(uint32_t& flags, uint32_t bit, tessary::CHash20& field, const uint8_t* value) {
  const bool known = value != nullptr;
  const uint32_t newFlags = known ? (flags | bit) : (flags & ~bit);
  bool changed = AssignIfChanged(flags, newFlags);
  // The field is assigned on the left of the ||, so a changed flag word cannot short-circuit it
  // away.
  return AssignIfChanged(field, known ? tessary::CHash20(value, 20) : tessary::CHash20()) || changed;
}

}  // namespace

CEmuleTask::~CEmuleTask() = default;

// ---- IEmuleTask.

HRESULT CEmuleTask::GetEd2kUrl(BSTR* link) { return TextToOut(data_.Ed2kUrl, link); }

HRESULT CEmuleTask::GetEd2kUrlInfo(IEd2kUrlInfo** info) {
  // The caller's pointer must be null on entry: an interface already in it would be overwritten
  // and its reference lost.
  if (info == nullptr || *info != nullptr) return E_INVALIDARG;
  tessary::platform::BstrHolder link(std::u16string_view(data_.Ed2kUrl));
  return CEmuleDownloadHelper::GetInstance()->ParseEd2kUrl(link.Get(), info);
}

HRESULT CEmuleTask::GetReferenceUrl(BSTR* url) { return TextToOut(data_.ReferenceUrl, url); }

HRESULT CEmuleTask::GetCid(BYTE* cid) { return CopyHash(cid, GetCidField()); }

HRESULT CEmuleTask::GetGcid(BYTE* gcid) { return CopyHash(gcid, GetGcidField()); }

// ---- Fields.

const tessary::CHash20* CEmuleTask::GetCidField() const {
  return (data_.PresenceFlags & EmuleTaskMainData::kCidKnown) != 0 ? &data_.Cid : nullptr;
}

const tessary::CHash20* CEmuleTask::GetGcidField() const {
  return (data_.PresenceFlags & EmuleTaskMainData::kGcidKnown) != 0 ? &data_.Gcid : nullptr;
}

std::u16string CEmuleTask::GetPlainEd2kUrl() const { return PlainEd2kLink(data_.Ed2kUrl); }

bool CEmuleTask::SetEd2kUrlField(const std::u16string& link) { return AssignIfChanged(data_.Ed2kUrl, link); }

bool CEmuleTask::SetFileHashField(const uint8_t* hash) {
  // Unlike the two content hashes, the file hash has no presence bit, so null cannot mean "clear"
  // here.
  if (hash == nullptr) return false;
  std::array<uint8_t, 16> value{};
  std::memcpy(value.data(), hash, value.size());
  return AssignIfChanged(data_.FileHash, value);
}

bool CEmuleTask::SetReferenceUrlField(const std::u16string& url) { return AssignIfChanged(data_.ReferenceUrl, url); }

bool CEmuleTask::SetConfigureFilePathField(const std::u16string& path) {
  return AssignIfChanged(data_.ConfigureFilePath, path);
}

bool CEmuleTask::SetCidField(const uint8_t* cid) {
  return SetHash(data_.PresenceFlags, EmuleTaskMainData::kCidKnown, data_.Cid, cid);
}

bool CEmuleTask::SetGcidField(const uint8_t* gcid) {
  return SetHash(data_.PresenceFlags, EmuleTaskMainData::kGcidKnown, data_.Gcid, gcid);
}

}  // namespace QzTessary
