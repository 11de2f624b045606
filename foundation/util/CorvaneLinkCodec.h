#pragma once

// The private link scheme on bytes: "corvane://" + base64("AA" + payload +
// "ZZ"). The wide entry points with padding repair and code-page detection
// are in CorvanePrivateUrl.h. Stateless; any thread.

#include <cstdint>
#include <string>

#include "tessary/WinTypes.h"

namespace tessary {

inline constexpr char kCorvanePrefix[] = "corvane://";

// The link of the payload; empty, with last error 20100001, for a null or
// empty payload.
std::string EncodeCorvanePrivateUrl(const char* payload);
// The same link as wide text (through the ANSI code page).
std::u16string EncodeCorvanePrivateUrlWide(const char* payload);

// TRUE when the text is longer than the prefix and starts with it, in any case.
BOOL IsCorvanePrivateUrlNarrow(const char* text);

// The payload bytes; empty when the text is not a private link or does not
// decode. The wide form goes through the ANSI code page.
std::string DecodeCorvanePrivateUrl(const char* link);
std::string DecodeCorvanePrivateUrlWide(const char16_t* link);

// Every non-overlapping `from` replaced by `to`; empty for a null argument.
std::string ReplaceSubstring(const char* text, const char* from, const char* to,
                             BOOL ignore_case);
// Each '%' with two hexadecimal digits whose value is 0x20..0x7E decoded.
std::string PercentDecodePrintable(const std::string& text);

BOOL IsHexDigit(char c);
int HexDigitValue(char c);
std::u16string ToDecimalWide(uint32_t value);

}  // namespace tessary
