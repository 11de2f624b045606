// The private link scheme: the byte codec and its wide entry points.

#include <string>

#include <gtest/gtest.h>

#include "foundation/util/CorvaneLinkCodec.h"
#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/TextConversion.h"

namespace tessary {
namespace {

// Pins the text form of private links in both directions. The payload is wrapped as "AA" + payload
// + "ZZ", encoded in base64 and put after the scheme, so "abc" travels as "AAabcZZ". The byte
// codec is tested first, then the wide functions, which also repair damaged padding and report the
// code page the URL's bytes were in. Most failures of the byte functions show as an empty text,
// while the wide parser and maker answer with a BOOL.
TEST(CorvaneLinkCodecTest, EncodeGoldenValue) {
  EXPECT_EQ(EncodeCorvanePrivateUrl("abc"), "corvane://QUFhYmNaWg==");
  EXPECT_EQ(EncodeCorvanePrivateUrlWide("abc"), u"corvane://QUFhYmNaWg==");
  EXPECT_EQ(EncodeCorvanePrivateUrl(""), "");
  EXPECT_EQ(EncodeCorvanePrivateUrl(nullptr), "");
}

// Pins the decoding, percent-decoding of printable escapes
// included, since stored links and peers rely on it.
TEST(CorvaneLinkCodecTest, DecodeTable) {
  struct Case {
    const char* label;
    const char* link;
    std::string payload;
  };
  // The closing marker decides whether percent escapes are looked at: without it "a%41" stays as
  // it is, while with it an escaped 'A' between x and y gives "xAy". Letter case matters neither
  // in the scheme nor in the escape digits. A missing "AA" gives an empty text.
  const Case cases[] = {
      {"plain", "corvane://QUFhYmNaWg==", "abc"},
      {"escaped padding", "corvane://QUFhYmNaWg%3d%3D", "abc"},
      {"trailing slash", "corvane://QUFhYmNaWg==/", "abc"},
      {"upper-case prefix", "CORVANE://QUFhYmNaWg==", "abc"},
      {"one byte after the marker", "corvane://QUFhYmNaWng=", "abc"},
      {"no marker: no percent-decoding", "corvane://QUFhJTQx", "a%41"},
      {"printable escape decoded", "corvane://QUF4JTQxeVpa", "xAy"},
      {"control escape kept", "corvane://QUF4JTBBeVpa", "x%0Ay"},
      {"escapes that change a URL's meaning are decoded too",
       "corvane://QUFodHRwOi8vaC9hJTJGYj9xPSUzRiUyNlpa", "http://h/a/b?q=?&"},
      {"no AA", "corvane://QkJhYmNaWg==", ""},
      {"bare prefix", "corvane://", ""},
      {"not base64", "corvane://Q#==", ""},
      {"other scheme", "http://QUFhYmNaWg==", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DecodeCorvanePrivateUrl(c.link), c.payload);
  }
  EXPECT_EQ(DecodeCorvanePrivateUrl(nullptr), "");
  EXPECT_EQ(DecodeCorvanePrivateUrlWide(u"corvane://QUFhYmNaWg=="), "abc");
}

TEST(CorvaneLinkCodecTest, ReplaceSubstringAndPercentDecoding) {
  EXPECT_EQ(ReplaceSubstring("a%2bb%2B", "%2B", "+", TRUE), "a+b+");
  EXPECT_EQ(ReplaceSubstring("a%2bb%2B", "%2B", "+", FALSE), "a%2bb+");
  // The search goes on after the replaced text: the match at 0 consumes two characters, and the
  // single 'a' left over is copied.
  EXPECT_EQ(ReplaceSubstring("aaa", "aa", "b", FALSE), "ba") << "matches do not overlap";
  EXPECT_EQ(ReplaceSubstring("abc", "", "x", FALSE), "abc");
  EXPECT_EQ(ReplaceSubstring(nullptr, "a", "b", FALSE), "");
  // %7E is '~' and printable, but %7F is a control code and stays escaped. "%2%" lacks a second
  // hex digit, so it is copied unchanged.
  EXPECT_EQ(PercentDecodePrintable("%7E%7F%2%"), "~%7F%2%");
  EXPECT_EQ(ToDecimalWide(4294967295u), u"4294967295");
}

TEST(CorvanePrivateUrlTest, RecognisesTheScheme) {
  // The scheme alone is not a link; at least one character must follow it.
  EXPECT_FALSE(IsCorvanePrivateUrl(u"corvane://"));
  EXPECT_TRUE(IsCorvanePrivateUrl(u"CORVANE://x"));
  EXPECT_FALSE(IsCorvanePrivateUrl(static_cast<const char16_t*>(nullptr)));
  EXPECT_FALSE(IsCorvanePrivateUrl(u"corvan://xx"));
  EXPECT_TRUE(IsCorvanePrivateUrlNarrow("Corvane://x"));
  EXPECT_FALSE(IsCorvanePrivateUrlNarrow("corvane://"));
}

TEST(CorvanePrivateUrlTest, PaddingRepairTable) {
  struct Case {
    const char* label;
    std::u16string link;
    bool ok;
  };
  // The parser cuts what follows the first padding, drops trailing slashes and completes the "==",
  // so the good rows all end up as the same link to "abc".
  const Case cases[] = {
      {"whole padding", u"corvane://QUFhYmNaWg==", true},
      {"one '=' of two", u"corvane://QUFhYmNaWg=", true},
      {"text after the padding", u"corvane://QUFhYmNaWg==junk", true},
      {"trailing slash instead of padding", u"corvane://QUFhYmNaWg/", true},
      {"trailing slashes", u"corvane://QUFhYmNaWg//", true},
      {"backslash before the final slash stays and breaks it", u"corvane://QUFhYmNaWg\\/", false},
      // The repair adds "==" after escaped padding, which then fails to
      // decode although the link decodes directly; stored links rely on it.
      {"escaped padding and a slash", u"corvane://QUFhYmNaWg%3D%3D/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Filled beforehand, so a success that left the output untouched would be noticed.
    std::u16string url = u"stale";
    uint32_t code_page = 0;
    EXPECT_EQ(ParseCorvanePrivateUrl(c.link, url, code_page) != FALSE, c.ok);
    if (c.ok) {
      EXPECT_EQ(url, u"abc");
    }
  }
}

TEST(CorvanePrivateUrlTest, RoundTripsDetectTheCodePage) {
  struct Case {
    const char* label;
    std::u16string url;
    uint32_t code_page;
  };
  const Case cases[] = {
      {"ASCII", u"http://host/a.zip", 20127},
      {"UTF-8", u"http://host/\u4e2d\u6587.zip", kCodePageUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::u16string link;
    ASSERT_TRUE(MakeCorvanePrivateUrl(c.url, link));
    std::u16string url;
    uint32_t code_page = 0;
    ASSERT_TRUE(ParseCorvanePrivateUrl(link, url, code_page));
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(code_page, c.code_page);
  }
  // A link made elsewhere from GBK bytes.
  std::u16string url;
  uint32_t code_page = 0;
  // The character is D6 D0 in GBK, which is not valid UTF-8 because D0 cannot follow D6 there, so
  // detection settles on GBK. The '/' inside the base64 text is part of the data and must survive
  // the slash repair.
  ASSERT_TRUE(ParseCorvanePrivateUrl(u"corvane://QUFodHRwOi8vaC/W0C56aXBaWg==", url, code_page));
  EXPECT_EQ(url, u"http://h/\u4e2d.zip");
  EXPECT_EQ(code_page, kCodePageGbk);
  std::u16string link;
  EXPECT_FALSE(MakeCorvanePrivateUrl(u"", link));
}

}  // namespace
}  // namespace tessary
