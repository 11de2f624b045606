#pragma once

// Percent-decoding of ASCII URL text into bytes. Stateless; any thread.

#include <string>

namespace tessary {

bool HasNonAscii(const std::u16string& text);

// The text in the ANSI code page with every '%' and two hexadecimal digits
// decoded into that byte.
std::string PercentDecodeAnsi(const std::u16string& text);

// Every '%' and two hexadecimal digits decoded into that byte.
std::string PercentDecodeBytes(const std::string& bytes);

}  // namespace tessary
