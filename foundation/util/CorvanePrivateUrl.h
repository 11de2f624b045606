#pragma once

// The wide entry points of the private link scheme "corvane://", over the
// codec of CorvaneLinkCodec.h. Stateless; any thread.

#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

// TRUE when the text is longer than "corvane://" and starts with it, in any case.
BOOL IsCorvanePrivateUrl(const char16_t* text);
BOOL IsCorvanePrivateUrl(const std::u16string& text);

// The link of the URL's UTF-8 bytes; FALSE for an empty URL.
BOOL MakeCorvanePrivateUrl(const std::u16string& url, std::u16string& link);

// Repairs the base64 padding, decodes, detects the code page of the bytes
// (written to `code_page`) and converts them; TRUE for a non-empty URL.
BOOL ParseCorvanePrivateUrl(const std::u16string& link, std::u16string& url,
                            uint32_t& code_page);

// TRUE when the URL (a private link is decoded first) is a video-service
// link: of the offline-download service's form when it is one of its URLs,
// of the query form otherwise.
BOOL GetUrlFeature(const std::u16string& url);

}  // namespace tessary
