/*
 * Maps case by shifting the 26 Latin letters between their two code-unit ranges, leaving the
 * text's length unchanged.
 */
#include "foundation/util/AsciiCase.h"

#include <algorithm>

namespace tessary {

char16_t ToLowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string ToLowerAscii(std::u16string text) {
  for (char16_t& c : text) c = ToLowerAscii(c);
  return text;
}

std::u16string ToUpperAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
  // Sizes are compared first because std::equal walks b by the length of a and would read past a
  // shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return ToLowerAscii(x) == ToLowerAscii(y);
         });
}

}  // namespace tessary
