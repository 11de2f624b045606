#include "platform/text/CodePageDetector.h"

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace tessary::platform {
namespace {

struct DetectCase {
  const char* label;
  std::string bytes;
  UINT expected;
};

// Short GBK names are what URLs carry; a statistical guess alone reads them
// as Cyrillic or Greek, which would turn a file name into garbage.
TEST(CodePageDetectorTest, NamesTheSystemCodePagesFirst) {
  const DetectCase cases[] = {
      {"no bytes", "", 0},
      {"ASCII only", "index.html?x=1", CP_US_ASCII},
      {"UTF-8 Chinese", "\xE4\xB8\xAD\xE6\x96\x87.txt", CP_UTF8},
      {"short GBK", "\xD6\xD0\xCE\xC4", CP_GBK},
      {"one GBK character", "\xD6\xD0", CP_GBK},
      {"GBK file name",
       "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7\xA3\xAC\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xB2\xE2\xCA\xD4.txt", CP_GBK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectCodePage(c.bytes), c.expected) << c.label;
  }
}

TEST(CodePageDetectorTest, OtherTextGetsACodePageThatReadsItBack) {
  const std::string latin = "Ol\xE9 \xE0 vous, caf\xE9 cr\xE8me br\xFBl\xE9" "e et \xE7" "a va tr\xE8s bien, merci.";
  UINT code_page = DetectCodePage(latin);
  ASSERT_NE(code_page, 0u);
  EXPECT_EQ(MultiByteToWide(code_page, latin),
            u"Ol\u00E9 \u00E0 vous, caf\u00E9 cr\u00E8me br\u00FBl\u00E9e et \u00E7a va tr\u00E8s bien, merci.");
}

}  // namespace
}  // namespace tessary::platform
