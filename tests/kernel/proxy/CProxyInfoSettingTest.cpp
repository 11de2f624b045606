/*
 * Checks a COM proxy object: its getters and setters, its stored record and the comparison of two
 * proxies. A record holds type, server, port, user and password in that order, each text led by a
 * 32-bit length. Serialize protects the password, while Deserialize also takes older records with
 * a clear one and remembers which kind it met. It answers with the number of bytes used, or 0 if
 * the record does not hold its fields. PlainRecord builds the older form field by field and so
 * serves as the measure of the layout.
 */
#include "kernel/proxy/CProxyInfoSetting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tessary/ResultCodes.h"
#include "kernel/proxy/ProxyRecordBytes.h"
#include "platform/com/BstrHolder.h"
#include "platform/protect/DataProtection.h"
#include "platform/protect/ProtectionKey.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"

namespace tessary::test {
namespace {

using platform::BstrHolder;
using platform::ComPtr;

// A record as an older version wrote it: the password in the clear.
std::vector<uint8_t> PlainRecord(uint32_t type, std::string server, uint16_t port, std::string user,
                                 std::string password) {
  std::vector<uint8_t> bytes;
  QzTessary::AppendU32(bytes, type);
  // Lengths count bytes, not characters, so a server name in UTF-8 gets its encoded size.
  QzTessary::AppendU32(bytes, static_cast<uint32_t>(server.size()));
  QzTessary::AppendText(bytes, server);
  QzTessary::AppendU16(bytes, port);
  QzTessary::AppendU32(bytes, static_cast<uint32_t>(user.size()));
  QzTessary::AppendText(bytes, user);
  QzTessary::AppendU32(bytes, static_cast<uint32_t>(password.size()));
  QzTessary::AppendText(bytes, password);
  return bytes;
}

TEST(ProxyInfoSettingTest, GettersCopyOutAndRefuseBadOutPointers) {
  auto proxy = MakeProxy(2, u"proxy.local", 3128, u"", u"pw");
  BstrHolder user;
  ASSERT_EQ(proxy->GetUser(user.Out()), S_OK);
  EXPECT_FALSE(user.IsNull()) << "an empty text is a zero-length BSTR, not null";
  EXPECT_EQ(user.Length(), 0u);
  BstrHolder server(u"occupied");
  // A borrowed copy of a BSTR that server still owns. The getter refuses an out pointer that is
  // not null, since writing over it would lose the string already there.
  BSTR held = server.Get();
  EXPECT_EQ(proxy->GetServer(&held), E_INVALIDARG);
  EXPECT_EQ(proxy->GetServer(nullptr), E_INVALIDARG);
  EXPECT_EQ(proxy->GetPort(nullptr), E_INVALIDARG);
  EXPECT_EQ(proxy->GetProxyType(nullptr), E_INVALIDARG);
  EXPECT_EQ(proxy->SetServer(nullptr), E_INVALIDARG);
  EXPECT_EQ(proxy->SetPassword(nullptr), E_INVALIDARG);

  // Still the first password: the refused SetPassword(nullptr) changed nothing.
  BstrHolder password;
  ASSERT_EQ(proxy->GetPassword(password.Out()), S_OK);
  EXPECT_EQ(password.View(), u"pw");
}

TEST(ProxyInfoSettingTest, AnswersExactlyItsTwoInterfaces) {
  auto proxy = MakeProxy(1, u"s", 1);
  ComPtr<IProxyInfo> info;
  EXPECT_EQ(proxy.QueryInterface(info), S_OK);
  ComPtr<IProxyInfoSetting> setting;
  EXPECT_EQ(proxy.QueryInterface(setting), S_OK);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(proxy.QueryInterface(unknown), S_OK);
  // The refusals cover a real interface that the object lacks and the null id.
  void* other = nullptr;
  EXPECT_EQ(proxy->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(proxy->QueryInterface(IID_NULL, &other), E_NOINTERFACE);
}

// Type 4 is the first out of range. Creation converts a record and so refuses it. The setter takes
// 7 unchecked, and the refusal comes only when the proxy is turned back into a record, which is
// then left untouched.
TEST(ProxyInfoSettingTest, TypesAboveThreeAreRefusedOnlyWhenConverted) {
  ie_proxy_info bad{4, u"s", 1, u"", u""};
  IProxyInfoSetting* out = nullptr;
  EXPECT_EQ(CreateProxyInfoSetting(&bad, &out), KRN_E_INVALID_PROXY_TYPE);
  EXPECT_EQ(out, nullptr);

  // A null record is no error: it gives a proxy to be filled through the setters. Attach takes
  // over the reference in out, so no separate Release is needed.
  ASSERT_EQ(CreateProxyInfoSetting(nullptr, &out), S_OK);
  ComPtr<IProxyInfoSetting> proxy;
  proxy.Attach(out);
  EXPECT_EQ(proxy->SetProxyType(7), S_OK);
  ie_proxy_info record{2, u"untouched", 9, u"", u""};
  EXPECT_EQ(ReadProxyInfoRecord(proxy.Get(), &record), KRN_E_INVALID_PROXY_TYPE);
  EXPECT_EQ(record.server, u"untouched");
}

TEST(ProxyInfoSettingTest, RecordRoundTripsWithThePasswordProtectedAtRest) {
  auto proxy = MakeProxy(2, u"\u4EE3\u7406.example", 8080, u"alice", u"s3cret");
  std::vector<uint8_t> bytes;
  ASSERT_EQ(proxy->Serialize(bytes), S_OK);

  // The fields in their order; the password field is not the password.
  std::string server = "\xE4\xBB\xA3\xE7\x90\x86.example";
  std::vector<uint8_t> head = PlainRecord(2, server, 8080, "alice", "");
  // With an empty password the record ends in a 4-byte zero length. Cutting that off leaves the
  // bytes up to where the password's length begins.
  head.resize(head.size() - 4);
  ASSERT_GT(bytes.size(), head.size() + 4);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // Starts after the 4-byte length. The check below reads just the two low bytes of that length,
  // low one first, which is enough for a field under 65536 bytes.
  std::span<const uint8_t> field(bytes.begin() + head.size() + 4, bytes.end());
  EXPECT_EQ(field.size(), bytes[head.size()] | bytes[head.size() + 1] << 8);
  EXPECT_EQ(std::string(field.begin(), field.end()).find("s3cret"), std::string::npos);
  auto opened = platform::UnprotectData(field);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(std::string(opened->begin(), opened->end()), "s3cret");

  // Starts as an empty type 0 proxy, so what it holds afterwards came from the bytes.
  auto copy = MakeProxy(0, u"", 0);
  EXPECT_EQ(copy->Deserialize(bytes), bytes.size());
  EXPECT_EQ(copy->Record(), proxy->Record());
  EXPECT_FALSE(copy->PasswordReadInClear());
}

TEST(ProxyInfoSettingTest, NoProxyIsStoredAsNoBytes) {
  auto proxy = MakeProxy(0, u"ignored", 80, u"u", u"p");
  // Serialize replaces what the vector held and does not append, so these three bytes must be
  // gone.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(proxy->Serialize(bytes), S_OK);
  EXPECT_TRUE(bytes.empty());
}

// Guards the reader against records cut short or with lengths that would
// wrap an unchecked "offset + length" test.
TEST(ProxyInfoSettingTest, RecordsThatDoNotHoldTheirFieldsReadAsNothing) {
  std::vector<uint8_t> whole = PlainRecord(1, "host", 1080, "bob", "pw");
  auto proxy = MakeProxy(2, u"before", 1);
  // The whole record has 27 bytes. Each shorter prefix, the empty one included, must give 0 and
  // not a half-read proxy.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(proxy->Deserialize(std::span(whole.data(), length)), 0u) << "cut at " << length;
  }
  struct Case {
    const char* label;
    size_t offset;  // of the u32 length to replace
  };
  // The offsets follow from the sample: server length at 4, host at 8, port at 12, user length at
  // 14, bob at 18, password length at 21.
  for (Case c : {Case{"server", 4}, Case{"user", 14}, Case{"password", 21}}) {
    // With the user text at 18, 18 + 0xFFFFFFF0 wraps to 2 in 32 bits and would pass for a place
    // inside the 27 bytes. 0x80000000 turns negative if taken as a signed number.
    for (uint32_t huge : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u}) {
      std::vector<uint8_t> bad = whole;
      for (int i = 0; i < 4; ++i) bad[c.offset + i] = static_cast<uint8_t>(huge >> (8 * i));
      EXPECT_EQ(proxy->Deserialize(bad), 0u) << c.label << " length " << huge;
    }
  }
  EXPECT_EQ(proxy->Record().server, u"before") << "a failed read leaves the proxy as it was";
}

TEST(ProxyInfoSettingTest, APlainPasswordOfAnOlderRecordIsReadOnceAndWrittenBackProtected) {
  std::vector<uint8_t> old = PlainRecord(2, "host", 80, "bob", "hunter2");
  auto proxy = MakeProxy(0, u"", 0);
  ASSERT_EQ(proxy->Deserialize(old), old.size());
  EXPECT_EQ(proxy->Record().password, u"hunter2");
  // Reading does not change the stored bytes, so this flag is what tells that the record has to be
  // serialized again to protect the password.
  EXPECT_TRUE(proxy->PasswordReadInClear());

  std::vector<uint8_t> rewritten;
  ASSERT_EQ(proxy->Serialize(rewritten), S_OK);
  EXPECT_EQ(std::string(rewritten.begin(), rewritten.end()).find("hunter2"), std::string::npos);
  auto again = MakeProxy(0, u"", 0);
  ASSERT_EQ(again->Deserialize(rewritten), rewritten.size());
  EXPECT_EQ(again->Record().password, u"hunter2");
  EXPECT_FALSE(again->PasswordReadInClear());
}

// A protected password that no longer opens must read as empty, never as
// its ciphertext (which a proxy would be sent), and is not offered for
// rewriting.
TEST(ProxyInfoSettingTest, AProtectedPasswordThatNoLongerOpensReadsAsUnavailable) {
  struct Case {
    const char* label;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // The password field comes last, so flipping a bit of the last byte spoils its protected data
  // and no other field. In the second case the bytes stay whole and only the key file goes.
  const Case cases[] = {
      {"the tag no longer matches", [](std::vector<uint8_t>& bytes) { bytes.back() ^= 0x01; }},
      {"the user's key was lost",
       [](std::vector<uint8_t>&) { ASSERT_TRUE(std::filesystem::remove(platform::ProtectionKeyPath())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto proxy = MakeProxy(2, u"host", 80, u"", u"pw");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(proxy->Serialize(bytes), S_OK);
    c.spoil(bytes);
    // Starts with a password of its own, so the empty one below was set by Deserialize and not
    // left from before. The record still counts as read: its full length is used and the server
    // comes back.
    auto read = MakeProxy(0, u"", 0, u"", u"before");
    ASSERT_EQ(read->Deserialize(bytes), bytes.size());
    EXPECT_EQ(read->Record().password, u"");
    EXPECT_EQ(read->Record().server, u"host");
    EXPECT_FALSE(read->PasswordReadInClear());
  }
}

// Type 0 stands for no proxy, so its server and port do not count and a null pointer equals it.
// The rows made from base show that each of the five fields counts for a type 2 proxy.
TEST(ProxyInfoSettingTest, SameProxyInfo) {
  struct Case {
    const char* label;
    ie_proxy_info left;
    ie_proxy_info right;
    bool same;
  };
  const ie_proxy_info base{2, u"h", 80, u"u", u"p"};
  // Changes one field in a copy of base, so a row that fails points to that field.
  auto with = [&](auto change) {
    ie_proxy_info changed = base;
    change(changed);
    return changed;
  };
  const Case cases[] = {
      {"equal fields", base, base, true},
      {"two type-0 proxies with different servers", {0, u"a", 1, u"", u""}, {0, u"b", 2, u"", u""}, true},
      {"server case counts", base, with([](auto& r) { r.server = u"H"; }), false},
      {"port", base, with([](auto& r) { r.port = 81; }), false},
      {"type", base, with([](auto& r) { r.type = 1; }), false},
      {"user", base, with([](auto& r) { r.user = u"v"; }), false},
      {"password", base, with([](auto& r) { r.password = u"q"; }), false},
  };
  for (const Case& c : cases) {
    auto left = MakeProxy(c.left.type, c.left.server, c.left.port, c.left.user, c.left.password);
    auto right = MakeProxy(c.right.type, c.right.server, c.right.port, c.right.user, c.right.password);
    EXPECT_EQ(IsSameProxyInfo(left.Get(), right.Get()), c.same) << c.label;
  }
  auto none = MakeProxy(0, u"x", 1);
  auto some = MakeProxy(1, u"x", 1);
  // Null is tried on either side, as the answer must not depend on the order of the arguments.
  EXPECT_TRUE(IsSameProxyInfo(nullptr, none.Get())) << "null against type 0";
  EXPECT_TRUE(IsSameProxyInfo(none.Get(), nullptr));
  EXPECT_FALSE(IsSameProxyInfo(nullptr, some.Get()));
  EXPECT_FALSE(IsSameProxyInfo(some.Get(), nullptr));
  EXPECT_TRUE(IsSameProxyInfo(some.Get(), some.Get()));
}

}  // namespace
}  // namespace tessary::test
