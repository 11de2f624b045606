/*
 * Checks conversion between UTF-16 and code pages, with 936 as the page that CP_ACP and
 * CP_THREAD_ACP stand for. Bad input is replaced and conversion goes on, while an unsupported code
 * page yields an empty optional. As an empty optional equals no string, the comparisons also fail
 * if a page is refused. The last test ties in the thread locale, which must not influence the code
 * page.
 */
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/text/ThreadLocale.h"

namespace tessary::platform {
namespace {

const std::u16string kChinese = u"\u4E2D\u6587\u4E0B\u8F7D\u4EFB\u52A1";  // 中文下载任务
// The same six characters at two bytes each, 12 bytes in all; D6 D0 is U+4E2D.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4\xCF\xC2\xD4\xD8\xC8\xCE\xCE\xF1";

TEST(CodePageTest, ChineseTextRoundTripsThroughEveryNameOf936) {
  for (UINT code_page : {CP_GBK, CP_ACP, CP_THREAD_ACP}) {
    EXPECT_EQ(WideToMultiByte(code_page, kChinese), kChineseGbk) << code_page;
    EXPECT_EQ(MultiByteToWide(code_page, kChineseGbk), kChinese) << code_page;
  }
}

struct ToWideCase {
  const char* label;
  std::string bytes;
  std::u16string expected;
};

// Guards against a conversion that stops at the first bad byte, that eats the
// ASCII byte after a broken pair, or that loses the euro sign at 0x80.
TEST(CodePageTest, Cp936ReplacesInvalidBytesLikeWindows) {
  // A literal is split after "\xFF" because a hex escape takes every hex digit that follows, and
  // 'a' is one. The NUL case gives its lengths, 3 bytes and 2 units, so that the NUL is part of
  // the text.
  const ToWideCase cases[] = {
      {"0x80 is the euro sign", "\x80", u"\u20AC"},
      {"ASCII passes", "a/b", u"a/b"},
      {"lead byte at the end", "a\xD6", u"a\uFFFD"},
      {"lead byte before a slash keeps the slash", "\xD6/", u"\uFFFD/"},
      {"0xFF is never a character", "\xFF" "a", u"\uFFFD" "a"},
      {"pair without a character is one replacement", "\xA2\xA0" "z", u"\uFFFD" "z"},
      {"text goes on after a bad byte", "\xFF\xD6\xD0", u"\uFFFD\u4E2D"},
      {"embedded NUL is kept", std::string("\xD6\xD0\0", 3), std::u16string(u"\u4E2D\0", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MultiByteToWide(CP_GBK, c.bytes), c.expected) << c.label;
  }
}

struct FromWideCase {
  const char* label;
  std::u16string text;
  std::string expected;
};

TEST(CodePageTest, Cp936WritesQuestionMarksForWhatItCannotHold) {
  const FromWideCase cases[] = {
      {"euro sign is 0x80", u"\u20AC", "\x80"},
      {"Thai letter", u"a\u0E01b", "a?b"},
      {"lone high surrogate", std::u16string{char16_t(0xD800), u'x'}, "?x"},
      {"lone low surrogate at the end", std::u16string{u'x', char16_t(0xDC00)}, "x?"},
      {"supplementary character, one per unit", u"\U0001F600", "??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToMultiByte(CP_GBK, c.text), c.expected) << c.label;
  }
}

TEST(CodePageTest, Utf8CodePageUsesTheUtf8Rules) {
  EXPECT_EQ(WideToMultiByte(CP_UTF8, u"\u4E2D"), "\xE4\xB8\xAD");
  // The sequence lacks its third byte; the two that are there become one U+FFFD, not two.
  EXPECT_EQ(MultiByteToWide(CP_UTF8, "\xE4\xB8"), u"\uFFFD");
}

TEST(CodePageTest, OtherCodePagesConvertAndUnknownOnesAreRefused) {
  EXPECT_EQ(MultiByteToWide(1252, "caf\xE9"), u"caf\u00E9");
  // E9 fits this page and U+4E2D does not, so the '?' rule holds beyond 936.
  EXPECT_EQ(WideToMultiByte(28591, u"\u00E9\u4E2D"), "\xE9?");
  EXPECT_EQ(MultiByteToWide(932, "\x82\xA0"), u"\u3042");
  EXPECT_FALSE(MultiByteToWide(12345, "a").has_value());
  // The text is plain ASCII, so the refusal can come only from the code page.
  EXPECT_FALSE(WideToMultiByte(65000, u"a").has_value());
}

// The thread code page must stay 936 whatever locale a thread sets, and the
// locale itself belongs to the thread that set it.
TEST(CodePageTest, ThreadLocaleIsPerThreadAndLeavesTheThreadCodePageAt936) {
  EXPECT_EQ(GetThreadLocale(), LOCALE_SIMPLIFIED_CHINESE);
  SetThreadLocale(1033);
  EXPECT_EQ(GetThreadLocale(), 1033u);
  EXPECT_EQ(ResolveCodePage(CP_THREAD_ACP), CP_GBK);
  EXPECT_EQ(WideToMultiByte(CP_THREAD_ACP, kChinese), kChineseGbk);
  // Starts at 0, so the expected value must come from the new thread, which has set no locale and
  // must not see 1033. The join ends the write before the value is read.
  LCID other_thread_locale = 0;
  std::thread([&] { other_thread_locale = GetThreadLocale(); }).join();
  EXPECT_EQ(other_thread_locale, LOCALE_SIMPLIFIED_CHINESE);
}

}  // namespace
}  // namespace tessary::platform
