/*
 * Keeps the text up to its last different character: "a//" trimmed of '/' gives "a".
 */
#include "kernel/tessary/TrimTrailingChar.h"

namespace QzTessary {

std::u16string TrimTrailingChar(std::u16string_view text, char16_t character) {
  const size_t last = text.find_last_not_of(character);
  return last == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(0, last + 1));
}

}  // namespace QzTessary
