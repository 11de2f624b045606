#pragma once

// Text conversions of the stand-in libraries: UTF-16 at their entries, UTF-8
// at the file system, ANSI (code page 936) where an entry hands out ANSI text.
// Any thread may call these.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brevix {

// By the codec the kernel uses (utf8/Utf8Codec.h); a null text converts as "".
std::string ToUtf8(const char16_t* text);
std::string ToUtf8(std::u16string_view text);

// UTF-8 to code page 936; characters the page lacks become '?'.
std::string Utf8ToAnsi(std::string_view text);

// Two upper-case hex digits per byte; "" for null bytes.
std::string HexUpper(const uint8_t* bytes, size_t length);

// `text` in a record's text field, cut to leave room for the ending 0.
void CopyToField(char* field, size_t capacity, std::string_view text);

}  // namespace brevix
