#pragma once

// A URL taken apart, as the P2sp download helper builds and reads it: the
// five texts, the port and the code page (all ones until set). A counted
// COM object answering IUnknown, IUrlInfo and IUrlInfoSetting; it holds a
// module lock while it lives.
//
// Threads: no affinity; one caller at a time, as COM objects are used here.

#include <span>
#include <string>

#include "foundation/util/UrlInfoRecord.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "taskmgr/info/IUrlInfo.h"

namespace QzTessary {

class CUrlInfoSetting : public tessary::platform::ObjectRoot, public IUrlInfoSetting {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new empty object with one reference; E_POINTER for a null out pointer.
  static HRESULT CreateInstance(IUrlInfoSetting** out);
  // A new object holding the record's fields (texts by their stored
  // lengths, cut to the field capacity), or empty without a record.
  // E_INVALIDARG for a null out pointer or one that holds an object.
  static HRESULT CreateFromRecord(const tessary::UrlInfoRecord* record, IUrlInfoSetting** out);

  HRESULT GetSchema(BSTR* value) override;
  HRESULT GetUser(BSTR* value) override;
  HRESULT GetPassword(BSTR* value) override;
  HRESULT GetHostName(BSTR* value) override;
  HRESULT GetPort(USHORT* value) override;
  HRESULT GetPath(BSTR* value) override;
  HRESULT GetCodePage(ULONG* value) override;
  HRESULT SetSchema(const WCHAR* value) override;
  HRESULT SetUser(const WCHAR* value) override;
  HRESULT SetPassword(const WCHAR* value) override;
  HRESULT SetHostName(const WCHAR* value) override;
  HRESULT SetPort(USHORT value) override;
  HRESULT SetPath(const WCHAR* value) override;
  HRESULT SetCodePage(ULONG value) override;

 private:
  std::u16string scheme_, user_, password_, host_, path_;
  USHORT port_ = 0;
  ULONG codePage_ = ~ULONG{0};
};

// Writes `info`'s fields into `record`: path, host, password, scheme and
// user, each cut off by the first that is longer than its field (1024 or
// 256 characters) with that field's error and nothing further written; then
// the port and the code page. A text that fills its field exactly has no
// terminating 0: readers go by the stored length. E_INVALIDARG for a null
// argument.
HRESULT FillUrlInfoRecord(IUrlInfo* info, tessary::UrlInfoRecord* record);

}  // namespace QzTessary
