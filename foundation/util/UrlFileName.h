#pragma once

// The download file name derived from a URL path. Stateless; any thread.

#include <cstdint>
#include <string>

namespace tessary {

inline constexpr char16_t kDefaultUrlFileName[] = u"index.html";

// The name from a raw path piece: percent-decoded (code page detected when
// unknown), query trimmed, cleaned of characters a file name cannot hold,
// or found by a known download extension. The result is always a single
// safe component: never empty, "." or "..", and free of code units below 0x20.
std::u16string DecodeUrlFileName(const std::u16string& text, uint32_t code_page);

// The name of the first `path_length` characters of the path: cut at the
// first '?', the part after the last separator, DecodeUrlFileName. -4 when
// it does not fit `*length` (which then becomes the needed length), -11 for
// a null argument.
int ParseFileNameFromUrlPath(char16_t* out, uint32_t* length, const char16_t* path,
                             uint32_t path_length, uint32_t code_page);

}  // namespace tessary
