#pragma once

// The text without its trailing run of one character (an empty text when
// it holds nothing else), as the kernel trims separators off folder paths.
// Stateless; any thread.

#include <string>
#include <string_view>

namespace QzTessary {

std::u16string TrimTrailingChar(std::u16string_view text, char16_t character);

}  // namespace QzTessary
