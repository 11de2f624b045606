#include <gtest/gtest.h>

#include "foundation/storage/CategoryPasswordCodec.h"
#include "tests/support/LoseProtectionKey.h"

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

// A protected value read as itself would hand its protected form on as the
// password; only a value stored in the clear before reads as itself.
TEST(CategoryPasswordCodecTest, ClearValuesReadAsThemselvesAndDamagedOnesAsNothing) {
  struct Case {
    const char* label;
    std::u16string stored;
    std::optional<std::u16string> read;
  } cases[] = {
      {"clear password of an earlier version", u"hunter2", u"hunter2"},
      {"empty", u"", u""},
      {"marker without a valid blob", u"TDP:0011", std::nullopt},
      {"marker with odd hex", u"TDP:abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CCategoryPasswordCodec::Unprotect(c.stored), c.read) << c.label;
  std::u16string stored = *CCategoryPasswordCodec::Protect(u"pw");
  stored[stored.size() - 1] = stored.back() == u'0' ? u'1' : u'0';  // one changed digit
  EXPECT_EQ(CCategoryPasswordCodec::Unprotect(stored), std::nullopt);
  EXPECT_EQ(*CCategoryPasswordCodec::Protect(u""), u"");
}

TEST(CategoryPasswordCodecTest, AValueProtectedUnderALostKeyReadsAsNothing) {
  const std::u16string stored = *CCategoryPasswordCodec::Protect(u"pw");
  ASSERT_NO_FATAL_FAILURE(tessary::test::LoseProtectionKey());
  EXPECT_EQ(CCategoryPasswordCodec::Unprotect(stored), std::nullopt);
  EXPECT_EQ(CCategoryPasswordCodec::Unprotect(*CCategoryPasswordCodec::Protect(u"new")), u"new") << "a new key";
}

}  // namespace
