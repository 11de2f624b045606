#pragma once

// The P2sp helper's URL work on the fixed URL record, apart from the URL
// info objects that carry the record to and from the host. Stateless; any
// thread.

#include <string>

#include "foundation/util/UrlInfoRecord.h"
#include "platform/com/Bstr.h"

namespace QzTessary {

// The URL a text stands for: a private "corvane://" link is decoded, and
// the code page detected while decoding replaces `codePage`. False for a
// private link that does not decode.
bool ResolvePrivateLink(const WCHAR* text, std::u16string& url, ULONG& codePage);

// Whether a task may be made for the text (a private link decoded first):
// a URL the kernel's parser splits into a scheme and a host, or a "file://"
// URL of an absolute path.
bool IsTaskUrl(const std::u16string& text, ULONG codePage);

// S_OK when the text (a private link decoded first) is a URL of a known
// scheme with a host; E_FAIL otherwise.
HRESULT ParseUrlIntoRecord(const WCHAR* text, ULONG codePage, tessary::UrlInfoRecord& record);

// The URL text of the record into `*url`, which must be an empty out
// pointer. The first attempt takes 1024 characters; a longer text is built
// again in the room it needs. E_FAIL when the record cannot be built.
HRESULT MakeUrlFromRecord(const tessary::UrlInfoRecord& record, BSTR* url);

}  // namespace QzTessary
