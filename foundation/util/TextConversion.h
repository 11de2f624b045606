#pragma once

// Conversion between wide (UTF-16) text and UTF-8, code page 936 and the
// ANSI code page. Each takes a pointer and a length in units of the source;
// a null pointer or a length of 0 empties the result. Invalid input is
// converted with replacement characters; nothing fails. Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

inline constexpr uint32_t kCodePageAnsi = 0;
inline constexpr uint32_t kCodePageGbk = 936;
inline constexpr uint32_t kCodePageUtf8 = 65001;

void WideToUtf8(const char16_t* text, size_t length, std::string& out);
void Utf8ToWide(const char* text, size_t length, std::u16string& out);
void WideToCp936(const char16_t* text, size_t length, std::string& out);
void WideToAnsi(const char16_t* text, size_t length, std::string& out);
void AnsiToWide(const char* text, size_t length, std::u16string& out);

std::u16string Utf8ToWideString(const char* text, size_t length);
std::u16string Utf8ToWideString(const std::string& text);
std::string WideToUtf8String(const char16_t* text, size_t length);
std::string WideToUtf8String(const std::u16string& text);

// Bytes of `code_page` (0: the ANSI code page) to wide text.
std::u16string CodePageToWideString(uint32_t code_page, const std::string& bytes);

}  // namespace tessary
