// A task's cookie and request header rest protected in a real TaskDb.dat,
// including values an older version stored in the clear.

#include "tasktypes/p2sp/P2spProtectedValues.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/text/Utf8.h"
#include "foundation/storage/ProtectedTextCodec.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/support/CapturedCauses.h"
#include "tests/support/LoseProtectionKey.h"

namespace QzTessary {
namespace {

const std::u16string kOldCookie = u"sid=old-clear-cookie-4711";
const std::u16string kOldHeader = u"Authorization: Basic b2xkLWNsZWFyLWhlYWRlcg==";
const std::u16string kNewCookie = u"sid=new-cookie-\u4e2d-0815";
const std::u16string kNewHeader = u"Authorization: Bearer new-header-token";
const std::u16string kAgent = u"agent-stays-clear/1.0";

class P2spProtectedValuesTest : public storage_test::StorageProcessorTest {
 protected:
  void SetUp() override {
    StorageProcessorTest::SetUp();
    file_.Exec("CREATE TABLE IF NOT EXISTS TaskBase(TaskId INTEGER PRIMARY KEY, Type INTEGER, Status INTEGER)");
    ASSERT_EQ(Run({"verify"}), S_OK);  // makes the tables
    file_.Exec("INSERT INTO TaskBase(TaskId, Type, Status) VALUES(1, 1, 0)");
    // As an older version stored them: in the clear.
    file_.Exec("INSERT INTO P2spTask(TaskId, Cookie, HttpRequestHeader, UserAgent) VALUES(1, '" +
               Utf8(kOldCookie) + "', X'" + Hex(Utf8(kOldHeader)) + "', '" + Utf8(kAgent) + "')");
  }
  static std::string Utf8(const std::u16string& text) { return tessary::platform::Utf16ToUtf8(text); }
  static std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex;
  }
  // The column as the row reader hands it over: text, the blob as UTF-8 text.
  std::u16string Column(const std::string& column) {
    const std::string hex = file_.QueryText("SELECT hex(CAST(" + column + " AS BLOB)) FROM P2spTask WHERE TaskId=1");
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    if (column != "HttpRequestHeader") {  // text columns hold UTF-16LE, read up to a NUL
      std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
      return text.substr(0, text.find(u'\0'));
    }
    return tessary::platform::Utf8ToUtf16(bytes);
  }
  std::string FileBytes() {
    std::ifstream in(file_.Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The clear text in either encoding a column may hold it in.
  static bool Holds(const std::string& bytes, const std::u16string& text) {
    std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return bytes.find(Utf8(text)) != std::string::npos || bytes.find(utf16) != std::string::npos;
  }
  void Post(std::unique_ptr<QzGlobal::CCommand> command) {
    ASSERT_EQ(manager_->ExecuteCommand(std::move(command)), S_OK);
    ASSERT_TRUE(PumpUntilIdle());
  }
};

TEST_F(P2spProtectedValuesTest, ClearValuesAreWrittenBackProtected) {
  P2spStoredSecret cookie = ReadP2spStoredSecret(Column("Cookie"));
  P2spStoredSecret header = ReadP2spStoredSecret(Column("HttpRequestHeader"));
  EXPECT_EQ(cookie.value, kOldCookie);
  EXPECT_EQ(header.value, kOldHeader);
  ASSERT_TRUE(cookie.storedInClear && header.storedInClear);

  ASSERT_EQ(RewriteClearP2spSecrets(*manager_, 1, cookie, header), S_OK);
  ASSERT_TRUE(PumpUntilIdle());

  // Read again: the same values, now in the protected form, so nothing more
  // to write back.
  for (const auto& [column, value] : {std::pair{"Cookie", kOldCookie}, std::pair{"HttpRequestHeader", kOldHeader}}) {
    const std::u16string stored = Column(column);
    EXPECT_EQ(stored.rfind(u"TDP:", 0), 0u) << column;
    P2spStoredSecret again = ReadP2spStoredSecret(stored);
    EXPECT_EQ(again.value, value) << column;
    EXPECT_FALSE(again.storedInClear) << column;
  }
  EXPECT_EQ(Column("UserAgent"), kAgent);
  const std::string bytes = FileBytes();
  EXPECT_FALSE(Holds(bytes, kOldCookie));
  EXPECT_FALSE(Holds(bytes, kOldHeader));
  EXPECT_TRUE(Holds(bytes, kAgent));  // the search itself finds clear text
}

TEST_F(P2spProtectedValuesTest, NewValuesNeverReachTheFileInTheClear) {
  std::unique_ptr<CSetP2spTaskCookieCommand> cookie;
  std::unique_ptr<CSetP2spTaskHttpRequestHeaderCommand> header;
  ASSERT_EQ(CreateP2spCookieCommand(1, kNewCookie, cookie), S_OK);
  ASSERT_EQ(CreateP2spHttpRequestHeaderCommand(1, kNewHeader, header), S_OK);
  Post(std::move(cookie));
  Post(std::move(header));

  EXPECT_EQ(ReadP2spStoredSecret(Column("Cookie")).value, kNewCookie);
  EXPECT_EQ(ReadP2spStoredSecret(Column("HttpRequestHeader")).value, kNewHeader);
  const std::string bytes = FileBytes();
  for (const std::u16string& secret : {kOldCookie, kOldHeader, kNewCookie, kNewHeader})
    EXPECT_FALSE(Holds(bytes, secret)) << Utf8(secret);
}

// Nothing to rewrite for protected or empty values; an empty value stays
// empty rather than becoming a protected blob of nothing.
TEST(P2spStoredSecretTest, OnlyClearValuesAreRewritten) {
  EXPECT_FALSE(ReadP2spStoredSecret(u"").storedInClear);
  std::unique_ptr<CSetP2spTaskCookieCommand> command;
  EXPECT_EQ(CreateP2spCookieCommand(1, u"", command), S_OK);
  ASSERT_TRUE(command);
}

// A cookie read as its protected form goes to the server as "TDP:...";
// one silently dropped leaves nobody knowing why the site logs them out.
TEST(P2spStoredSecretTest, ASecretUnderALostKeyReadsEmptyAndIsNotRewritten) {
  const std::optional<std::u16string> stored = CProtectedTextCodec::Protect(u"session=42");
  ASSERT_TRUE(stored.has_value());
  ASSERT_NO_FATAL_FAILURE(tessary::test::LoseProtectionKey());
  const tessary::test::CapturedCauses causes;
  const P2spStoredSecret secret = ReadP2spStoredSecret(*stored);
  EXPECT_EQ(secret.value, u"");
  EXPECT_FALSE(secret.storedInClear);
  EXPECT_NE(causes.Text().find("does not unprotect"), std::string::npos) << causes.Text();
}

}  // namespace
}  // namespace QzTessary
