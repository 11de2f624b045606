#pragma once

// The one UTF-16 <-> UTF-8 codec of the kernel and of the libraries it loads,
// so that a name reads the same whichever of them decodes it: an ill-formed
// UTF-8 sequence becomes one U+FFFD per maximal subpart, a lone surrogate
// becomes U+FFFD, and nothing is read past the end of the input. Any thread
// may call these; they keep no state.

#include <string>
#include <string_view>

namespace tessary::utf8 {

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF, no truncated sequence).
bool IsWellFormedUtf8(std::string_view bytes);

// True when every surrogate in `text` is half of a pair, so that the text has
// a UTF-8 form that gives it back.
bool IsWellFormedUtf16(std::u16string_view text);

}  // namespace tessary::utf8
