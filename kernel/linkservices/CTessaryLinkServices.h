#pragma once

// What kind of task a text or a left-over partial-download file would
// become, and the conversions between plain URLs and private links. These
// are the kernel's link and URL slots; each takes and answers exactly what
// its slot does. Owning thread (they hold no state, but the link-parsing
// library is bound on first use).

#include "platform/com/Bstr.h"
#include "tessary/Variant.h"
#include "tessary/WinTypes.h"

class CTessaryLinkServices {
 public:
  // *type: 1 P2sp, 2 Bt (a magnet link), 3 Emule; 0 with E_FAIL for a text
  // that is none of them.
  static HRESULT GetTaskTypeFromUrl(const WCHAR* url, int* type);
  // By the names of the partial-download files: *type 1, 2 or 3, or 0 with E_FAIL.
  static HRESULT GetTaskTypeFromImportingFile(const WCHAR* path, int* type);
  // S_OK for a private link, else S_FALSE.
  static HRESULT IsCorvanePrivateUrl(const WCHAR* url);
  // S_FALSE when the link does not decode; else S_OK with a new BSTR and the
  // code page the URL's bytes were read in (-1 when not detected).
  static HRESULT ParseCorvanePrivateUrl(const WCHAR* link, BSTR* url, int* code_page);
  static HRESULT ParseCorvanePrivateUrlBasic(const WCHAR* link, BSTR* url);
  // S_FALSE for an empty URL; else S_OK with the link as a new BSTR.
  static HRESULT MakeCorvanePrivateUrl(const WCHAR* url, BSTR* link);
  // `reserved` must be 0. The record becomes a VT_BOOL whose value is 1 for
  // a video link and 0 otherwise (not VARIANT_TRUE: clients read it as is).
  static HRESULT GetUrlFeature(const WCHAR* url, int reserved, VARIANT* record);
};
