#pragma once

// Case mapping in A-Z only, for the protocol texts, schemes and file names
// that compare "without regard to case": other characters stay as they are
// whatever the locale. Stateless; any thread.

#include <string>
#include <string_view>

namespace tessary {

char16_t ToLowerAscii(char16_t c);
std::u16string ToLowerAscii(std::u16string text);
std::u16string ToUpperAscii(std::u16string text);
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);

}  // namespace tessary
