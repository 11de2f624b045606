#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tessary::platform {
namespace {

// The bytes in a heap block of exactly their size, so that reading one byte
// past the end is caught by the address sanitizer.
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes) : size_(bytes.size()), data_(new char[bytes.size() ? bytes.size() : 1]) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

struct DecodeCase {
  const char* label;
  std::string bytes;
  std::u16string expected;
  bool well_formed;
};

// Guards against over-reads on truncated sequences, accepting overlong or
// surrogate forms (which smuggle '/' or NUL past checks), and swallowing the
// ASCII byte that follows a broken sequence.
TEST(Utf8Test, DecodesValidTextAndReplacesEachIllFormedSubpart) {
  const DecodeCase cases[] = {
      {"ascii", "abc", u"abc", true},
      {"two-byte", "\xC3\xA9", u"\u00E9", true},
      {"three-byte U+4E2D", "\xE4\xB8\xAD", u"\u4E2D", true},
      {"four-byte to a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600", true},
      {"embedded NUL is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
      {"lone continuation byte", "a\x80z", u"a\uFFFDz", false},
      {"truncated three-byte at the end", "a\xE4\xB8", u"a\uFFFD", false},
      {"truncated four-byte at the end", "\xF0\x9F\x98", u"\uFFFD", false},
      {"lead byte at the end", "ab\xC3", u"ab\uFFFD", false},
      {"broken sequence keeps the next ASCII", "\xE4\xB8z", u"\uFFFDz", false},
      {"overlong slash C0 AF", "\xC0\xAF", u"\uFFFD\uFFFD", false},
      {"overlong E0 80 AF", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
      {"encoded surrogate ED A0 80", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"above U+10FFFF F4 90 80 80", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"bytes F5 to FF", "\xF5\xFF", u"\uFFFD\uFFFD", false},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
  };
  for (const auto& c : cases) {
    ExactBytes bytes(c.bytes);
    EXPECT_EQ(Utf8ToUtf16(bytes.view()), c.expected) << c.label;
    EXPECT_EQ(IsWellFormedUtf8(bytes.view()), c.well_formed) << c.label;
  }
}

struct EncodeCase {
  const char* label;
  std::u16string text;
  std::string expected;
  bool well_formed;
};

// Guards against lone surrogates producing CESU-style bytes that no UTF-8
// reader accepts, against pairs being encoded as two characters, and against
// a text that cannot survive the trip being taken for one that can.
TEST(Utf8Test, EncodesPairsAndReplacesLoneSurrogates) {
  const EncodeCase cases[] = {
      {"U+4E2D", u"\u4E2D", "\xE4\xB8\xAD", true},
      {"surrogate pair gives four bytes", u"\U0001F600", "\xF0\x9F\x98\x80", true},
      {"lone high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD", false},
      {"lone low surrogate", std::u16string(1, char16_t(0xDE00)) + u"b", "\xEF\xBF\xBD" "b", false},
      {"two high surrogates", std::u16string{char16_t(0xD83D), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"pair in the wrong order", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"U+FFFF", u"\uFFFF", "\xEF\xBF\xBF", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.text), c.expected) << c.label;
    EXPECT_EQ(IsWellFormedUtf16(c.text), c.well_formed) << c.label;
  }
}

TEST(Utf8Test, RoundTripsEveryScalarValueClass) {
  const std::u16string text = u"A\u00E9\u4E2D\u6587\uFFFD\U0001F600\U0010FFFF";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

}  // namespace
}  // namespace tessary::platform
