#include "kernel/tessary/TrimTrailingChar.h"

#include <gtest/gtest.h>

namespace QzTessary {
namespace {

// Guards against trimming more than the trailing run, or leaving a run
// behind when the text is nothing else.
TEST(TrimTrailingCharTest, RemovesOnlyTheTrailingRun) {
  struct Case {
    const char* label;
    std::u16string_view text;
    char16_t character;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {"one trailing", u"/data/kernel/", u'/', u"/data/kernel"},
      {"a run", u"/data/kernel///", u'/', u"/data/kernel"},
      {"none trailing", u"/data/kernel", u'/', u"/data/kernel"},
      {"inner kept", u"a//b", u'/', u"a//b"},
      {"only the character", u"///", u'/', u""},
      {"empty", u"", u'/', u""},
      {"other character", u"name...", u'.', u"name"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimTrailingChar(c.text, c.character), c.expected) << c.label;
}

}  // namespace
}  // namespace QzTessary
