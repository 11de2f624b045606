#include <gtest/gtest.h>

#include "foundation/storage/CategoryPasswordCodec.h"

namespace {

using QzTessary::CCategoryPasswordCodec;

TEST(CategoryPasswordCodecTest, StoredFormHoldsNoClearTextAndReadsBack) {
  std::optional<std::u16string> stored = CCategoryPasswordCodec::Protect(u"s3cret\u4e2d");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->find(u"s3cret"), std::u16string::npos);
  EXPECT_EQ(CCategoryPasswordCodec::Unprotect(*stored), u"s3cret\u4e2d");
  // Fresh nonce each time: equal passwords do not give equal stored forms.
  EXPECT_NE(*CCategoryPasswordCodec::Protect(u"s3cret\u4e2d"), *stored);
}

TEST(CategoryPasswordCodecTest, OlderAndDamagedValuesReadAsThemselves) {
  struct Case {
    const char* label;
    std::u16string stored;
  } cases[] = {
      {"clear password of an earlier version", u"hunter2"},
      {"empty", u""},
      {"marker without a valid blob", u"TDP:0011"},
      {"marker with odd hex", u"TDP:abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(CCategoryPasswordCodec::Unprotect(c.stored), c.stored) << c.label;
  std::u16string stored = *CCategoryPasswordCodec::Protect(u"pw");
  stored[stored.size() - 1] = stored.back() == u'0' ? u'1' : u'0';  // one changed digit
  EXPECT_EQ(CCategoryPasswordCodec::Unprotect(stored), stored);
  EXPECT_EQ(*CCategoryPasswordCodec::Protect(u""), u"");
}

}  // namespace
