#pragma once

// The kernel's URL toolkit: split a URL into scheme, user, password, host,
// port and path, and build URL text back from the parts. Stateless; any
// thread. Public functions answer the codes of UrlResult.h.

#include <cstdint>
#include <string>

#include "foundation/util/CParsedUrl.h"
#include "foundation/util/UrlInfoRecord.h"

namespace tessary {

inline constexpr uint32_t kCodePageUnknown = 0xFFFFFFFF;

// FALSE when there is no scheme, the authority is empty, or the port is not
// decimal or outside 1..65535 (an empty port text names the scheme's
// default); an empty text gives an empty result and TRUE.
// User and password are percent-decoded (DecodeUrlPart).
bool ParseUrlParts(const std::u16string& text, uint32_t code_page, CParsedUrl& out);

// Percent-decodes a user or password of ASCII text with the code page
// (detected when unknown, 0 meaning ANSI); other text is kept.
std::u16string DecodeUrlPart(const std::u16string& text, uint32_t code_page);

// -11 for a null url or record, -9 unparsable, -1 unknown scheme, -4 a part
// too long for the record.
int ParseUrl(const char16_t* url, uint32_t length, uint32_t code_page, UrlInfoRecord* record);

// The URL text without terminator. -4 when `length` is too small or a length
// field of the record is beyond its field (nothing written; `length` becomes
// the needed length when the text was built).
int MakeUrl(char16_t* out, uint32_t* length, const UrlInfoRecord* record);

}  // namespace tessary
