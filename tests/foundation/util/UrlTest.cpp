// The URL toolkit: parse and build, file names from paths, code-page detection.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/util/CodePageDetection.h"
#include "foundation/util/TextConversion.h"
#include "foundation/util/UrlFileName.h"
#include "foundation/util/UrlParser.h"
#include "foundation/util/UrlResult.h"
#include "foundation/util/UrlScheme.h"

namespace tessary {
namespace {

std::u16string Field(const char16_t* text, uint32_t length) { return std::u16string(text, length); }

std::u16string Make(const UrlInfoRecord& record) {
  char16_t out[4200];
  uint32_t length = 4200;
  EXPECT_EQ(MakeUrl(out, &length, &record), kUrlOk);
  return std::u16string(out, length);
}

TEST(UrlParserTest, ParseAndBuildTable) {
  struct Case {
    const char* label;
    std::u16string url;
    std::u16string scheme, user, password, host;
    uint32_t port;
    std::u16string path, rebuilt;
  };
  const Case cases[] = {
      {"ftp with user information and a port", u"ftp://us%40er:p%40ss@host:2121/dir/file",
       u"ftp://", u"us@er", u"p@ss", u"host", 2121, u"/dir/file",
       u"ftp://us%40er:p%40ss@host:2121/dir/file"},
      {"no path", u"http://host", u"http://", u"", u"", u"host", 80, u"/", u"http://host/"},
      {"default port dropped", u"http://host:80/x", u"http://", u"", u"", u"host", 80, u"/x",
       u"http://host/x"},
      {"fragment dropped, query kept", u" \thttps://h/a/b.zip?x=1#frag", u"https://", u"", u"",
       u"h", 443, u"/a/b.zip?x=1", u"https://h/a/b.zip?x=1"},
      {"scheme kept as written", u"HTTP://h/", u"HTTP://", u"", u"", u"h", 80, u"/",
       u"HTTP://h/"},
      {"empty port text names the default", u"http://host:/x", u"http://", u"", u"", u"host", 80,
       u"/x", u"http://host/x"},
      {"highest port", u"rtsp://h:65535/s", u"rtsp://", u"", u"", u"h", 65535, u"/s",
       u"rtsp://h:65535/s"},
      {"user without password, last '@' counts", u"mms://a@b@h/", u"mms://", u"a@b", u"", u"h",
       1755, u"/", u"mms://a%40b:@h/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UrlInfoRecord record{};
    ASSERT_EQ(ParseUrl(c.url.data(), static_cast<uint32_t>(c.url.size()), 936, &record), kUrlOk);
    EXPECT_EQ(Field(record.scheme, record.schemeLength), c.scheme);
    EXPECT_EQ(Field(record.user, record.userLength), c.user);
    EXPECT_EQ(Field(record.password, record.passwordLength), c.password);
    EXPECT_EQ(Field(record.host, record.hostLength), c.host);
    EXPECT_EQ(record.port, c.port);
    EXPECT_EQ(Field(record.path, record.pathLength), c.path);
    EXPECT_EQ(record.codePage, 936u);
    EXPECT_EQ(Make(record), c.rebuilt);
  }
}

// Guards the parser's refusals, the port range among them.
TEST(UrlParserTest, FailureTable) {
  struct Case {
    const char* label;
    std::u16string url;
    int result;
  };
  const Case cases[] = {
      {"empty authority", u"http:///x", kUrlMalformed},
      {"no scheme", u"://host", kUrlMalformed},
      {"no separator", u"host/path", kUrlMalformed},
      {"unknown scheme", u"gopher://host/", kUrlUnknownScheme},
      {"empty text", u"", kUrlUnknownScheme},
      {"letters in the port", u"http://host:8a/", kUrlMalformed},
      {"port 0, which no URL can be built back with", u"http://host:0/x", kUrlMalformed},
      {"port above 65535", u"http://host:65536/", kUrlMalformed},
      {"port beyond 32 bits", u"http://host:99999999999/", kUrlMalformed},
      {"host of 257 characters", u"http://" + std::u16string(257, u'h') + u"/", kUrlDoesNotFit},
      {"user of 257 characters", u"http://" + std::u16string(257, u'u') + u"@h/", kUrlDoesNotFit},
      {"path of 1025 characters", u"http://h" + std::u16string(1025, u'/'), kUrlDoesNotFit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UrlInfoRecord record{};
    EXPECT_EQ(ParseUrl(c.url.data(), static_cast<uint32_t>(c.url.size()), 0, &record), c.result);
  }
  UrlInfoRecord record{};
  EXPECT_EQ(ParseUrl(nullptr, 0, 0, &record), kUrlNullArgument);
  EXPECT_EQ(ParseUrl(u"http://h/", 9, 0, nullptr), kUrlNullArgument);
}

TEST(UrlParserTest, MakeUrlChecksItsOutputAndRecord) {
  UrlInfoRecord record{};
  ASSERT_EQ(ParseUrl(u"http://host:81/abc", 18, 0, &record), kUrlOk);
  char16_t out[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  uint32_t length = 8;
  EXPECT_EQ(MakeUrl(out, &length, &record), kUrlDoesNotFit);
  EXPECT_EQ(length, 18u) << "the needed length";
  EXPECT_EQ(out[0], u'#') << "nothing written";
  EXPECT_EQ(MakeUrl(nullptr, &length, &record), kUrlNullArgument);
  record.hostLength = 257;
  length = 8;
  EXPECT_EQ(MakeUrl(out, &length, &record), kUrlDoesNotFit) << "a length beyond its field";
}

TEST(UrlSchemeTest, IdsPortsAndSupport) {
  EXPECT_EQ(GetDefaultPort(GetUrlSchemeId(u"PEER://")), 3077u);
  EXPECT_EQ(GetDefaultPort(GetUrlSchemeId(u"rtspt://")), 554u);
  EXPECT_EQ(GetDefaultPort(GetUrlSchemeId(u"ftps://")), 21u);
  EXPECT_EQ(GetDefaultPort(GetUrlSchemeId(u"mmst://")), 1755u);
  EXPECT_EQ(GetUrlSchemeId(u"gopher://"), kUrlSchemeUnknown);
  EXPECT_EQ(GetDefaultPort(kUrlSchemeUnknown), 80u);
  struct Case {
    const char* scheme;
    BOOL supported;
  };
  for (const Case& c : {Case{"mms://", FALSE}, Case{"HTTPS://", TRUE}, Case{"ftp://", TRUE},
                        Case{"ftps://", TRUE}, Case{"http", FALSE}}) {
    BOOL supported = 2;
    EXPECT_EQ(IsSchemaSupported(c.scheme, static_cast<uint32_t>(std::strlen(c.scheme)), &supported),
              kUrlOk);
    EXPECT_EQ(supported, c.supported) << c.scheme;
  }
  BOOL supported = FALSE;
  EXPECT_EQ(IsSchemaSupported(nullptr, 0, &supported), kUrlNullArgument);
}

// Guards the derived name: it is joined below the save folder, so it must
// never be empty, "." or "..", nor hold a separator or a control code.
TEST(UrlFileNameTest, Table) {
  struct Case {
    const char* label;
    std::u16string path;
    uint32_t code_page;
    std::u16string name;
  };
  const Case cases[] = {
      {"escaped blank", u"/dl/My%20File.exe", 0, u"My File.exe"},
      {"root", u"/", 0, u"index.html"},
      {"query, no known extension", u"/get?id=3", 0, u"get"},
      {"extension found after a cut", u"/watch:clip.avi", 0, u"clip.avi"},
      {"UTF-8 detected", u"/%E4%B8%AD%E6%96%87.zip", kCodePageUnknown, u"\u4e2d\u6587.zip"},
      {"GBK detected", u"/%D6%D0%CE%C4.zip", kCodePageUnknown, u"\u4e2d\u6587.zip"},
      {"unescaped wide text kept", u"/\u4e2d.rar", 0, u"\u4e2d.rar"},
      {"parent", u"/..", 0, u"index.html"},
      {"escaped parent", u"/%2e%2E", 0, u"index.html"},
      {"escaped separator", u"/%2e%2e%2fetc", 0, u"etc"},
      {"escaped backslash", u"/..%5c..%5cwin.ini", 0, u"win.ini"},
      {"NUL inside", u"/a%00b.txt", 0, u"a"},
      {"line feed at the end", u"/file.exe%0A", 0, u"file.exe"},
      {"control code at the start", u"/%01%02name.iso", 0, u"name.iso"},
      {"trailing blanks", u"/a.zip%20%20", 0, u"a.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    char16_t out[64];
    uint32_t length = 64;
    ASSERT_EQ(ParseFileNameFromUrlPath(out, &length, c.path.data(),
                                       static_cast<uint32_t>(c.path.size()), c.code_page),
              kUrlOk);
    EXPECT_EQ(std::u16string(out, length), c.name);
  }
  char16_t out[4];
  uint32_t length = 4;
  EXPECT_EQ(ParseFileNameFromUrlPath(out, &length, u"/abcdef", 7, 0), kUrlDoesNotFit);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(ParseFileNameFromUrlPath(out, &length, nullptr, 0, 0), kUrlNullArgument);
  EXPECT_EQ(DecodeUrlFileName(u"x?a=1&b=2/file name.mp3, more", 0), u"x")
      << "nothing after the last '?' is searched";
}

TEST(CodePageDetectionTest, Utf8AndGbkBytes) {
  struct Case {
    const char* label;
    std::string bytes;
    uint32_t code_page;
  };
  const Case cases[] = {
      {"UTF-8", "\xE4\xB8\xAD\xE6\x96\x87", kCodePageUtf8},
      {"GBK", "\xD6\xD0\xCE\xC4", kCodePageGbk},
      {"escaped UTF-8 is decoded first", "%E4%B8%AD%E6%96%87", kCodePageUtf8},
      {"escaped GBK", "%D6%D0%CE%C4", kCodePageGbk},
      {"ASCII", "http://h/a", 20127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    uint32_t code_page = kCodePageUnknown;
    ASSERT_EQ(DetectUrlCodePage(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &code_page),
              kUrlOk);
    EXPECT_EQ(code_page, c.code_page);
  }
  uint32_t code_page = 0;
  EXPECT_EQ(DetectUrlCodePage("", 0, &code_page), kUrlNullArgument);
  EXPECT_EQ(DetectUrlCodePage("a", 1, nullptr), kUrlNullArgument);
}

}  // namespace
}  // namespace tessary
