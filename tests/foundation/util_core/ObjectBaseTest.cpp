#include <gtest/gtest.h>

#include <string>

#include "foundation/util/AssertionFailure.h"
#include "foundation/util/FormatUInt64Decimal.h"
#include "foundation/util/StringSetter.h"
#include "platform/com/ComModule.h"

namespace {

using namespace QzGlobal;

TEST(AssertionFailureTest, CarriesTheCodeAndTheJoinedText) {
  try {
    RaiseAssertionFailure("a > b", "x", ".\\file", 12);
    FAIL() << "no exception";
  } catch (const CAssertionFailure& failure) {
    EXPECT_EQ(failure.GetCode(), 0xE0008001u);
    EXPECT_EQ(failure.GetText(), "a > b not true, detail: x file: .\\file line: 12");
  }
}

struct StringSetterCase {
  const char* label;
  LONG length;
  std::string text;
  std::string expected;
};

class StringSetterTest : public ::testing::TestWithParam<StringSetterCase> {};

TEST_P(StringSetterTest, AssignsExactlyTheGivenCharacters) {
  std::string target = "previous";
  {
    CStringSetter setter(&target);
    EXPECT_EQ(setter.SetString(GetParam().length, GetParam().text.data()), S_OK);
  }
  EXPECT_EQ(target, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StringSetterTest,
    ::testing::Values(StringSetterCase{"zero_empties", 0, "abc", ""},
                      StringSetterCase{"prefix_only", 3, "abcdef", "abc"},
                      StringSetterCase{"embedded_nul_kept", 3, std::string("a\0b", 3), std::string("a\0b", 3)},
                      // An outside component's negative length must not read wild memory.
                      StringSetterCase{"negative_empties", -4, "abc", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StringSetterQueryTest, AnswersOnlyItsInterfaces) {
  std::string target;
  CStringSetter setter(&target);
  void* object = &target;
  EXPECT_EQ(setter.QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(setter.QueryInterface(IID_IStringSetter, &object), S_OK);
  EXPECT_EQ(object, static_cast<IStringSetter*>(&setter));
  EXPECT_EQ(setter.Release(), 1u);
}

std::string g_reported;
void RecordReport(const std::string& text) { g_reported = text; }

TEST(UnknownSingleThreadTest, DestroyedWithReferencesOutstandingIsReported) {
  SetAssertionHandler(&RecordReport);
  LONG locks = tessary::platform::ComModule::Instance().LockCount();
  {
    std::string target;
    CStringSetter setter(&target);
    EXPECT_EQ(tessary::platform::ComModule::Instance().LockCount(), locks + 1);
    setter.AddRef();  // never given back
  }
  SetAssertionHandler(nullptr);
  EXPECT_EQ(tessary::platform::ComModule::Instance().LockCount(), locks);
  EXPECT_NE(g_reported.find("m_dwRef == 1\") not true, detail: CStringSetter@foundation_util_core_tests file: "
                            ".\\UnknownBase line: 73"),
            std::string::npos)
      << g_reported;
  EXPECT_EQ(g_reported.rfind("(\"\xC4\xB3 CUnknownSingleThread ", 0), 0u) << "expression in code page 936";
}

TEST(UnknownSingleThreadTest, LastReleaseDeletesAndGivesTheModuleBack) {
  LONG locks = tessary::platform::ComModule::Instance().LockCount();
  std::string target;
  for (int i = 0; i < 10; ++i) {
    auto* setter = new CStringSetter(&target);
    setter->AddRef();
    EXPECT_EQ(setter->Release(), 1u);
    EXPECT_EQ(setter->Release(), 0u);
  }
  EXPECT_EQ(tessary::platform::ComModule::Instance().LockCount(), locks);
}

TEST(FormatUInt64DecimalTest, LargestValueHasTwentyDigits) {
  EXPECT_EQ(FormatUInt64Decimal(0), "0");
  EXPECT_EQ(FormatUInt64Decimal(~0ull), "18446744073709551615");
}

}  // namespace
