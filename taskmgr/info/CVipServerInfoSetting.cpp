/*
 * Keeps four texts and five numbers behind a COM interface, one of the numbers being a mask with a
 * bit for each other field. The field setters go through SetText or SetNumber, which store the
 * value first and then OR in the field's bit. The getters do not look at the mask, so a number
 * that was never set reads as 0 with S_OK, and only the mask tells it from a stored 0. CopyFrom
 * and IsSameUrl read the other object through its interface, so they work with whatever class
 * implements it.
 */
#include "taskmgr/info/CVipServerInfoSetting.h"

#include "platform/com/ComObject.h"
#include "taskmgr/info/InfoSettingValues.h"
#include "tessary/Bstr.h"

namespace QzTessary {

namespace {

// A copy of the same byte length; a null BSTR stays null.
HRESULT CopyBstrOut(const tessary::platform::BstrHolder& value, BSTR* out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  // Success with `*out` still null: S_OK alone does not mean there is a string.
  if (value.IsNull()) return S_OK;
  *out = value.Copy();
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Reads a text of `source` into `field`, keeping its byte length.
void CopyBstrFrom(HRESULT (IVipServerInfo::*get)(BSTR*), IVipServerInfo* source,
                  tessary::platform::BstrHolder& field) {
  // Must start null, since getters such as the ones below refuse an out pointer that already holds
  // a string.
  BSTR raw = nullptr;
  (source->*get)(&raw);
  // With a getter that hands out a fresh copy, the pointers match only when both are null, and
  // there is nothing to replace.
  if (raw == field.Get()) return;
  field.Attach(raw);
}

}  // namespace

// Both ids are answered with the IVipServerInfoSetting face, which derives from IVipServerInfo.
// The table is static, so the returned span stays valid after the call.
std::span<const tessary::platform::InterfaceEntry> CVipServerInfoSetting::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CVipServerInfoSetting, IVipServerInfoSetting>(IID_IVipServerInfo),
      tessary::platform::InterfaceEntryFor<CVipServerInfoSetting, IVipServerInfoSetting>(),
  };
  return kMap;
}

HRESULT CVipServerInfoSetting::CreateInstance(IVipServerInfoSetting** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Owns the object until Detach passes its reference to the caller without counting a second one.
  tessary::platform::ComPtr<tessary::platform::ComObject<CVipServerInfoSetting>> made;
  if (FAILED(tessary::platform::ComObject<CVipServerInfoSetting>::Create(made))) return E_OUTOFMEMORY;
  *out = made.Detach();
  return S_OK;
}

// The mask is read into the member directly instead of being built up by the setters, so bits set
// here before are replaced, not merged. A number getter that fails without writing leaves the old
// value in place.
void CVipServerInfoSetting::CopyFrom(IVipServerInfo* source) {
  if (source == nullptr || source == static_cast<IVipServerInfo*>(this)) return;
  CopyBstrFrom(&IVipServerInfo::GetUrl, source, url_);
  CopyBstrFrom(&IVipServerInfo::GetReferenceUrl, source, referenceUrl_);
  CopyBstrFrom(&IVipServerInfo::GetCookie, source, cookie_);
  source->GetResourceType(&resourceType_);
  source->GetFieldMask(&fieldMask_);
  source->GetMaxConnection(&maxConnection_);
  CopyBstrFrom(&IVipServerInfo::GetUserAgent, source, userAgent_);
  source->GetResourceLevel(&resourceLevel_);
  source->GetResourcePriority(&resourcePriority_);
}

bool CVipServerInfoSetting::IsSameUrl(IVipServerInfo* other) {
  if (other == nullptr) return false;
  // The getter hands over a string of its own; the holder below takes it so that it is freed on
  // return.
  BSTR raw = nullptr;
  other->GetUrl(&raw);
  tessary::platform::BstrHolder otherUrl;
  otherUrl.Attach(raw);
  return VarBstrCmp(url_.Get(), otherUrl.Get(), 0x400, 0) == VARCMP_EQ;
}

// A null text clears the field yet still sets its bit: SetCookie(nullptr) leaves a null cookie
// with 0x04 in the mask. `text` carries no length, so the copy ends at its first 0 character.
HRESULT CVipServerInfoSetting::SetText(const WCHAR* text, tessary::platform::BstrHolder& field, ULONG bit) {
  if (text != field.Get()) {
    if (text == nullptr) {
      field.Reset();
    } else {
      // Copied before the field is touched, so running out of memory leaves both the old text and
      // the mask as they were.
      tessary::platform::BstrHolder copy(text);
      if (copy.IsNull()) return E_OUTOFMEMORY;
      field = std::move(copy);
    }
  }
  fieldMask_ |= bit;
  return S_OK;
}

HRESULT CVipServerInfoSetting::SetNumber(ULONG value, ULONG& field, ULONG bit) {
  field = value;
  fieldMask_ |= bit;
  return S_OK;
}

HRESULT CVipServerInfoSetting::GetFieldMask(ULONG* mask) { return CopyValueOut(fieldMask_, mask); }
HRESULT CVipServerInfoSetting::GetUrl(BSTR* url) { return CopyBstrOut(url_, url); }
HRESULT CVipServerInfoSetting::GetReferenceUrl(BSTR* url) { return CopyBstrOut(referenceUrl_, url); }
HRESULT CVipServerInfoSetting::GetCookie(BSTR* cookie) { return CopyBstrOut(cookie_, cookie); }
HRESULT CVipServerInfoSetting::GetResourceType(ULONG* type) { return CopyValueOut(resourceType_, type); }
HRESULT CVipServerInfoSetting::GetMaxConnection(ULONG* count) { return CopyValueOut(maxConnection_, count); }
HRESULT CVipServerInfoSetting::GetUserAgent(BSTR* agent) { return CopyBstrOut(userAgent_, agent); }
HRESULT CVipServerInfoSetting::GetResourceLevel(ULONG* level) { return CopyValueOut(resourceLevel_, level); }
HRESULT CVipServerInfoSetting::GetResourcePriority(ULONG* priority) {
  return CopyValueOut(resourcePriority_, priority);
}

// Replaces the whole mask and no field: after SetUrl and SetCookie it is 0x05, and
// SetFieldMask(0x01) drops the cookie's bit while the cookie stays stored.
HRESULT CVipServerInfoSetting::SetFieldMask(ULONG mask) { return StoreValue(mask, fieldMask_); }

HRESULT CVipServerInfoSetting::SetUrl(const WCHAR* url) {
  if (url == nullptr) return E_INVALIDARG;
  return SetText(url, url_, kUrl);
}

HRESULT CVipServerInfoSetting::SetReferenceUrl(const WCHAR* url) { return SetText(url, referenceUrl_, kReferenceUrl); }
HRESULT CVipServerInfoSetting::SetCookie(const WCHAR* cookie) { return SetText(cookie, cookie_, kCookie); }
HRESULT CVipServerInfoSetting::SetResourceType(ULONG type) { return SetNumber(type, resourceType_, kResourceType); }
HRESULT CVipServerInfoSetting::SetMaxConnection(ULONG count) {
  return SetNumber(count, maxConnection_, kMaxConnection);
}
HRESULT CVipServerInfoSetting::SetUserAgent(const WCHAR* agent) { return SetText(agent, userAgent_, kUserAgent); }
HRESULT CVipServerInfoSetting::SetResourceLevel(ULONG level) {
  return SetNumber(level, resourceLevel_, kResourceLevel);
}
HRESULT CVipServerInfoSetting::SetResourcePriority(ULONG priority) {
  return SetNumber(priority, resourcePriority_, kResourcePriority);
}

}  // namespace QzTessary
