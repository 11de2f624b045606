/*
 * Adapts the platform's converters to pointer-and-length calls. Pointer arguments pass through
 * Wide or Narrow first, and the UTF-8 functions that return a string build on those with an out
 * parameter. Code-page conversions can come back without a value, which turns into empty text.
 */
#include "foundation/util/TextConversion.h"

#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

namespace tessary {

namespace {

std::u16string_view Wide(const char16_t* text, size_t length) {
  // For null text the length is ignored, so nothing is read through the pointer.
  return text == nullptr ? std::u16string_view() : std::u16string_view(text, length);
}

std::string_view Narrow(const char* text, size_t length) {
  return text == nullptr ? std::string_view() : std::string_view(text, length);
}

}  // namespace

void WideToUtf8(const char16_t* text, size_t length, std::string& out) {
  out = platform::Utf16ToUtf8(Wide(text, length));
}

void Utf8ToWide(const char* text, size_t length, std::u16string& out) {
  out = platform::Utf8ToUtf16(Narrow(text, length));
}

void WideToCp936(const char16_t* text, size_t length, std::string& out) {
  // Assigning the whole result replaces earlier content even when the conversion fails.
  out = platform::WideToMultiByte(platform::CP_GBK, Wide(text, length)).value_or(std::string());
}

void WideToAnsi(const char16_t* text, size_t length, std::string& out) {
  out = platform::WideToMultiByte(platform::CP_ACP, Wide(text, length)).value_or(std::string());
}

void AnsiToWide(const char* text, size_t length, std::u16string& out) {
  out = platform::MultiByteToWide(platform::CP_ACP, Narrow(text, length))
            .value_or(std::u16string());
}

std::u16string Utf8ToWideString(const char* text, size_t length) {
  std::u16string out;
  Utf8ToWide(text, length, out);
  return out;
}

std::u16string Utf8ToWideString(const std::string& text) {
  // Passing the size carries the text past any embedded NUL.
  return Utf8ToWideString(text.data(), text.size());
}

std::string WideToUtf8String(const char16_t* text, size_t length) {
  std::string out;
  WideToUtf8(text, length, out);
  return out;
}

std::string WideToUtf8String(const std::u16string& text) {
  return WideToUtf8String(text.data(), text.size());
}

std::u16string CodePageToWideString(uint32_t code_page, const std::string& bytes) {
  // A code page the platform cannot convert reads as the ANSI code page,
  // as a failed detection does.
  if (auto text = platform::MultiByteToWide(code_page, bytes)) return *text;
  // Gives empty text when this second attempt yields nothing either.
  return platform::MultiByteToWide(platform::CP_ACP, bytes).value_or(std::u16string());
}

}  // namespace tessary
