/*
 * Implements the main object of a P2sp task: its URLs, hashes, naming and flags, all kept in
 * data_. The field setters change memory only and report whether anything changed. Interface
 * setters such as SetFileNameFixed and SetDisplayUrl use that answer to post a store command only
 * for a real change. With an engine task present, renames and index URLs are also handed to the
 * engine, and a rename then reaches the task's name through a later engine answer.
 */
#include "tasktypes/p2sp/CP2spTask.h"

#include <cstring>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/TaskTempFiles.h"
#include "kernel/engine/EngineOperations.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/ITaskExtra.h"
#include "task/commands/SetTaskCommands.h"
#include "foundation/command/CommandMgr.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/p2sp/IssueServerLink.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

namespace {

// The output must be a pointer to a null BSTR, or the string it held would leak. The caller owns
// the copy. Empty text still gives a non-null BSTR, so null here means that memory ran out.
HRESULT CopyText(BSTR* out, const std::u16string& text) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// `out` must have room for 20 bytes. An unknown hash arrives as null and leaves the buffer
// untouched.
HRESULT CopyHash(BYTE* out, const tessary::CHash20* hash) {
  if (out == nullptr) return E_INVALIDARG;
  if (hash == nullptr) return KRN_E_HASH_NOT_READY;
  std::memcpy(out, hash->data(), 20);
  return S_OK;
}

// Sets or clears one bit and tells whether that changed anything: flags 0x5 with bit 0x2 on become
// 0x7 and return true; the same call again returns false.
bool SetFlag(uint32_t& flags, uint32_t bit, bool on) {
  return AssignIfChanged(flags, on ? (flags | bit) : (flags & ~bit));
}

}  // namespace

CP2spTask::~CP2spTask() = default;

HRESULT CP2spTask::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IP2spTask2) {
    *object = static_cast<IP2spTask2*>(this);
  } else if (iid == IID_IP2spTask3) {
    *object = static_cast<IP2spTask3*>(this);
  } else if (iid == IID_IP2spTask4) {
    *object = static_cast<IP2spTask4*>(this);
  } else {
    // The base class answers for the remaining interfaces and does its own reference counting, so
    // this path must not reach the AddRef below.
    return CSingleFileTaskT<IP2spTask>::QueryInterface(iid, object);
  }
  CTask::AddRef();
  return S_OK;
}

// ---- IP2spTask.

HRESULT CP2spTask::IsPreDownload() {
  // A task without its full object is a stored one: pre-download tasks are
  // never stored, so only a loaded full object can say "pre-download".
  return extra_ != nullptr && extra_->IsPreDownload() ? S_OK : S_FALSE;
}

HRESULT CP2spTask::GetUrl(BSTR* url, ULONG* codePage) {
  HRESULT result = CopyText(url, data_.Url);
  // The code page is optional and is written only when the text was copied, so a failed call
  // leaves it alone.
  if (SUCCEEDED(result) && codePage != nullptr) *codePage = static_cast<ULONG>(data_.UrlCodePage);
  return result;
}

HRESULT CP2spTask::GetReferenceUrl(BSTR* url, ULONG* codePage) {
  HRESULT result = CopyText(url, data_.ReferenceUrl);
  if (SUCCEEDED(result) && codePage != nullptr) *codePage = static_cast<ULONG>(data_.ReferenceUrlCodePage);
  return result;
}

// GetCidField returns null while the hash is unknown, which CopyHash turns into
// KRN_E_HASH_NOT_READY.
HRESULT CP2spTask::GetCid(BYTE* cid) { return CopyHash(cid, GetCidField()); }

HRESULT CP2spTask::GetGcid(BYTE* gcid) { return CopyHash(gcid, GetGcidField()); }

HRESULT CP2spTask::SetFileNameFixed(BOOL fixed) {
  // The field is set first, so memory changes even for a task with no manager or record. An
  // unchanged value posts nothing.
  if (!SetFileNameFixedField(fixed != FALSE) || taskMgr_ == nullptr || basic_ == nullptr) return S_OK;
  int32_t value = fixed != FALSE ? 1 : 0;
  PersistTaskSetCommand<CSetP2spTaskFileNameFixedCommand>(*this, value);
  return S_OK;
}

HRESULT CP2spTask::IsFileNameFixed() { return GetFileNameFixedField() ? S_OK : S_FALSE; }

HRESULT CP2spTask::SetFileName(BSTR name, BOOL byUser, BOOL ignoreFixed) {
  if (name == nullptr) return E_INVALIDARG;
  if (taskMgr_ == nullptr || basic_ == nullptr) return E_FAIL;
  // A fixed name refuses the change unless the caller passes ignoreFixed.
  if (ignoreFixed == FALSE && GetFileNameFixedField()) return KRN_E_FILE_NAME_FIXED;
  std::u16string value(name, SysStringLen(name));
  // SavePath + Name is later tested, written and deleted.
  if (!tessary::platform::IsSafeEntryName(value)) return E_INVALIDARG;
  data_.NamingType = byUser != FALSE ? NT_ByUser : NT_FromEngine;
  int32_t namingType = static_cast<int32_t>(data_.NamingType);
  PersistTaskSetCommand<CSetTaskNamingTypeCommand>(*this, namingType);
  // A task on standby goes on to the direct rename below, even if it has an engine task.
  if (HasEngineTask() && basic_->GetStatusValue() != TS_StandBy) {
    // The engine renames its files; the name follows with its next answer.
    AQDL_RenameP2spTaskFile(static_cast<uint32_t>(engineTaskId_), value.c_str());
    return S_OK;
  }
  // Without an engine task the files that exist carry the old name, and no
  // engine answer would ever bring the new one: only a task with no file yet
  // takes a new name here.
  if (basic_->GetStatusValue() != TS_StandBy && (data_.Flags & TaskMainData::kFileCreated) != 0) {
    tessary::platform::LogCause("a P2sp task's files exist and no engine task runs: its name stays");
    return E_FAIL;
  }
  HRESULT result = SetName(value);
  // Any success code of SetName is reported as plain S_OK.
  return FAILED(result) ? result : S_OK;
}

// ---- IP2spTask2 to IP2spTask4.

HRESULT CP2spTask::GetDisplayUrlCodePage(ULONG* codePage) {
  if (codePage == nullptr) return E_INVALIDARG;
  *codePage = data_.DisplayUrlCodePage;
  return S_OK;
}

HRESULT CP2spTask::GetDisplayUrl(BSTR* url) { return CopyText(url, data_.DisplayUrl); }

HRESULT CP2spTask::SetDisplayUrl(BSTR url) {
  std::u16string value = url != nullptr ? std::u16string(url, SysStringLen(url)) : std::u16string();
  // Order matters: the field is assigned first, and an equal URL ends here with no store command
  // and no event.
  if (!SetDisplayUrlField(value) || taskMgr_ == nullptr || basic_ == nullptr) return S_OK;
  // Written whether or not the task is stored yet: an update of a row that
  // does not exist changes nothing, and the row's insert carries the value.
  PostTaskSetCommand<CSetP2spTaskDisplayUrlCommand>(*this, Text(value));
  FireStatusMasks({0, kP2spDetailDisplayUrl});
  return S_OK;
}

HRESULT CP2spTask::GetOriginResourceIp(BSTR* address) { return CopyText(address, data_.OriginResourceIp); }

HRESULT CP2spTask::SetTaskIdxURL(const WCHAR* url) {
  std::u16string value = url != nullptr ? std::u16string(url) : std::u16string();
  // Kept even without an engine task. The change result is not used, so setting the same URL again
  // sends it to the engine again; an empty one is not sent.
  AssignIfChanged(data_.IndexUrl, value);
  if (!data_.IndexUrl.empty() && HasEngineTask()) {
    AQDL_SetP2spTaskIdxURL(static_cast<uint32_t>(engineTaskId_), data_.IndexUrl.c_str());
  }
  return S_OK;
}

// ---- Fields.

const tessary::CHash20* CP2spTask::GetCidField() const {
  // The flag, not the hash bytes, says whether the value is known. The pointer leads into data_,
  // so it must not outlive the task and shows later changes.
  return (data_.P2spFlags & P2spTaskMainData::kCidKnown) != 0 ? &data_.Cid : nullptr;
}

const tessary::CHash20* CP2spTask::GetGcidField() const {
  return (data_.P2spFlags & P2spTaskMainData::kGcidKnown) != 0 ? &data_.Gcid : nullptr;
}

void CP2spTask::GetPlainUrl(std::u16string& url, int32_t& codePage) const {
  codePage = data_.UrlCodePage;
  uint32_t detected = 0;
  // The detected code page is used only when a private link parses. Otherwise the stored URL goes
  // out below with the stored code page, replacing anything a failed parse left in `url`.
  if (tessary::IsCorvanePrivateUrl(data_.Url) && tessary::ParseCorvanePrivateUrl(data_.Url, url, detected)) {
    codePage = static_cast<int32_t>(detected);
    return;
  }
  url = data_.Url;
}

std::u16string TrimUrlTrailingSeparators(const std::u16string& url) {
  size_t end = url.find_last_not_of(u"/\\");
  size_t kept = end == std::u16string::npos ? 0 : end + 1;
  if (kept == url.size()) return url;
  return url.substr(0, kept) + u'/';
}

bool CP2spTask::SetUrlField(const std::u16string& url) {
  std::u16string value = TrimUrlTrailingSeparators(url);
  // Compared after trimming, so URLs that differ only in the number of closing separators count as
  // equal. The issue-server flag depends on the URL alone and is worked out again only when that
  // changes.
  if (!AssignIfChanged(data_.Url, value)) return false;
  SetFlag(data_.P2spFlags, P2spTaskMainData::kIssueServerLink, tessary::IsIssueServerLink(value) != FALSE);
  return true;
}

bool CP2spTask::SetUrlCodePageField(int32_t codePage) { return AssignIfChanged(data_.UrlCodePage, codePage); }

bool CP2spTask::SetReferenceUrlField(const std::u16string& url) { return AssignIfChanged(data_.ReferenceUrl, url); }

bool CP2spTask::SetReferenceUrlCodePageField(int32_t codePage) {
  return AssignIfChanged(data_.ReferenceUrlCodePage, codePage);
}

// `cid` must point to 20 bytes; null marks the hash as unknown and resets the value.
bool CP2spTask::SetCidField(const uint8_t* cid) {
  bool known = cid != nullptr;
  tessary::CHash20 value = known ? tessary::CHash20(cid, 20) : tessary::CHash20();
  bool changed = SetFlag(data_.P2spFlags, P2spTaskMainData::kCidKnown, known);
  // The assignment stands left of the ||, so it runs even when the flag has already changed.
  // Either change makes the result true.
  return AssignIfChanged(data_.Cid, value) || changed;
}

// Follows the same rule as SetCidField, with its own flag, so one hash can be known without the
// other.
bool CP2spTask::SetGcidField(const uint8_t* gcid) {
  bool known = gcid != nullptr;
  tessary::CHash20 value = known ? tessary::CHash20(gcid, 20) : tessary::CHash20();
  bool changed = SetFlag(data_.P2spFlags, P2spTaskMainData::kGcidKnown, known);
  return AssignIfChanged(data_.Gcid, value) || changed;
}

bool CP2spTask::SetNamingTypeField(uint32_t namingType) { return AssignIfChanged(data_.NamingType, namingType); }

bool CP2spTask::SetFileNameFixedField(bool fixed) {
  return SetFlag(data_.P2spFlags, P2spTaskMainData::kFileNameFixed, fixed);
}

bool CP2spTask::SetOriginResourceSupportRangeField(bool supported) {
  return SetFlag(data_.P2spFlags, P2spTaskMainData::kOriginSupportsRange, supported);
}

// Changes memory only; SetDisplayUrl adds the store command and the event.
bool CP2spTask::SetDisplayUrlField(const std::u16string& url) { return AssignIfChanged(data_.DisplayUrl, url); }

// Kept apart from the display URL: setting one leaves the other as it was.
bool CP2spTask::SetDisplayUrlCodePageField(uint32_t codePage) {
  return AssignIfChanged(data_.DisplayUrlCodePage, codePage);
}

}  // namespace QzTessary
