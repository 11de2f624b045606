#pragma once

// Case-insensitive comparisons that fold only A-Z to a-z, whatever the
// locale, and compare the rest by unsigned value: the order of names must
// not change with the user's locale. Folding to lower case matters: "["
// (0x5B) stays before the letters.
//
// Threads: pure functions, any thread.

#include <string_view>
#include <type_traits>

namespace QzTessary {

constexpr unsigned AsciiLower(unsigned value) { return value >= 'A' && value <= 'Z' ? value + ('a' - 'A') : value; }

// Negative, 0 or positive, as strcmp; a proper prefix comes first.
template <class Char>
int CompareAsciiNoCase(std::basic_string_view<Char> left, std::basic_string_view<Char> right) {
  using Unsigned = std::make_unsigned_t<Char>;
  const size_t common = left.size() < right.size() ? left.size() : right.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned a = AsciiLower(static_cast<Unsigned>(left[i]));
    const unsigned b = AsciiLower(static_cast<Unsigned>(right[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

}  // namespace QzTessary
