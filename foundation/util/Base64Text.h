#pragma once

// Standard base64 with '=' padding over the dependency's codec. Stateless;
// any thread.

#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

// FALSE for an empty input.
BOOL Base64Encode(const std::string& input, std::string& output);
// FALSE for an empty input or text the codec rejects (a character outside
// the alphabet, more than two '=', a character after '='); line breaks are
// skipped.
BOOL Base64Decode(const std::string& text, std::string& output);
// The text in code page 936, then Base64Decode.
BOOL Base64DecodeWide(const std::u16string& text, std::string& output);

}  // namespace tessary
