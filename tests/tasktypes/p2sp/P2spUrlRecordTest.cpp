// The P2sp helper's URL work on the fixed URL record: parsing (private
// links decoded first) and building text back, longer texts included.

#include <string>

#include <gtest/gtest.h>

#include "foundation/util/CorvanePrivateUrl.h"
#include "platform/com/BstrHolder.h"
#include "tasktypes/p2sp/P2spUrlRecord.h"

namespace tessary::test {
namespace {

using tessary::platform::BstrHolder;

// The record keeps each part's length beside its characters, so the text is taken by that length
// and not up to a terminator.
std::u16string Field(const char16_t* text, uint32_t length) { return std::u16string(text, length); }

TEST(P2spUrlRecordTest, ParseTakesAUrlApartOnlyWithSchemeAndHost) {
  struct Row {
    const char* label;
    const char16_t* url;
    HRESULT expected;
    const char16_t* host;
    uint32_t port;
    const char16_t* path;
  };
  // Guards against a URL without a host, of an unknown scheme or with a
  // broken port taken as parsed.
  const Row rows[] = {
      {"full", u"http://u:p@h.test:8080/a/b?q=1", S_OK, u"h.test", 8080, u"/a/b?q=1"},
      {"default port", u"ftp://h.test/f", S_OK, u"h.test", 21, u"/f"},
      {"no path", u"https://h.test", S_OK, u"h.test", 443, u"/"},
      {"user but no host", u"http://user@/x", E_FAIL, nullptr, 0, nullptr},
      {"port but no host", u"http://:8080/x", E_FAIL, nullptr, 0, nullptr},
      {"no authority", u"http:///x", E_FAIL, nullptr, 0, nullptr},
      {"unknown scheme", u"ed2k://|file|a|1|0123456789ABCDEF0123456789ABCDEF|/", E_FAIL, nullptr, 0,
       nullptr},
      {"port out of range", u"http://h.test:70000/", E_FAIL, nullptr, 0, nullptr},
      {"empty", u"", E_FAIL, nullptr, 0, nullptr},
      {"private link that does not decode", u"corvane://!!!", E_FAIL, nullptr, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row starts from a zeroed record, so a part left over from an earlier URL cannot pass
    // for a parsed one.
    tessary::UrlInfoRecord record{};
    ASSERT_EQ(QzTessary::ParseUrlIntoRecord(row.url, 936, record), row.expected);
    // Refused rows carry null for host and path, which must not reach the text comparisons below.
    if (row.expected != S_OK) continue;
    EXPECT_EQ(Field(record.host, record.hostLength), row.host);
    // A URL without a port must yield its scheme's default, 21 for ftp and 443 for https, while a
    // written one such as 8080 is kept.
    EXPECT_EQ(record.port, row.port);
    EXPECT_EQ(Field(record.path, record.pathLength), row.path);
    EXPECT_EQ(record.codePage, 936u) << "the given code page for a plain URL";
  }
}

TEST(P2spUrlRecordTest, PrivateLinkIsDecodedAndItsCodePageReplacesTheGivenOne) {
  std::u16string link;
  // The path holds two characters outside ASCII, so the link's bytes give the code page detection
  // something to work on.
  ASSERT_TRUE(tessary::MakeCorvanePrivateUrl(u"http://h.test/\u4E2D\u6587.txt", link));
  tessary::UrlInfoRecord record{};
  ASSERT_EQ(QzTessary::ParseUrlIntoRecord(link.c_str(), 936, record), S_OK);
  EXPECT_EQ(Field(record.host, record.hostLength), u"h.test");
  EXPECT_EQ(Field(record.path, record.pathLength), u"/\u4E2D\u6587.txt");
  // Only the replacement of the given 936 is checked, not which code page was found.
  EXPECT_NE(record.codePage, 936u) << "the code page detected in the link's bytes";
}

TEST(P2spUrlRecordTest, MakeBuildsTextsOfAnyLengthTheRecordHolds) {
  struct Row {
    const char* label;
    size_t pathLength;  // of the path after "/"
  };
  // "http://h.test/" is 14 characters: the rows put the whole text below,
  // exactly at and beyond the first attempt's 1024 characters.
  const Row rows[] = {{"short", 10}, {"exactly the first room", 1024 - 14}, {"longer", 1023}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // With the 14 characters in front, the rows give whole texts of 24, 1024 and 1037 characters.
    // The middle one fills the first attempt exactly, where an error of one over the terminator
    // would show.
    const std::u16string url = u"http://h.test/" + std::u16string(row.pathLength, u'p');
    tessary::UrlInfoRecord record{};
    ASSERT_EQ(QzTessary::ParseUrlIntoRecord(url.c_str(), 0, record), S_OK);
    BstrHolder text;
    ASSERT_EQ(QzTessary::MakeUrlFromRecord(record, text.Out()), S_OK);
    // Comparing the whole text catches a cut at the end as well as a wrong part.
    EXPECT_EQ(text.ToU16String(), url);
  }
}

TEST(P2spUrlRecordTest, MakeRefusesABrokenRecordAndAFilledOutPointer) {
  tessary::UrlInfoRecord record{};
  ASSERT_EQ(QzTessary::ParseUrlIntoRecord(u"http://h.test/a", 0, record), S_OK);
  BstrHolder filled(std::u16string_view(u"kept"));
  // This is a second pointer to the string that filled owns, so it must not be freed here.
  BSTR before = filled.Get();
  // An out pointer that already holds a string is refused, as overwriting it would lose that
  // string. The check below confirms that it was left alone.
  EXPECT_EQ(QzTessary::MakeUrlFromRecord(record, &before), E_INVALIDARG);
  EXPECT_EQ(before, filled.Get());
  // The rest of the record is still the valid parse from above, so the length alone causes the
  // refusal.
  record.hostLength = 257;  // beyond its field
  BstrHolder text;
  EXPECT_EQ(QzTessary::MakeUrlFromRecord(record, text.Out()), E_FAIL);
  EXPECT_TRUE(text.IsNull());
}

}  // namespace
}  // namespace tessary::test
