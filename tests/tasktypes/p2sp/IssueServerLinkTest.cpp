// Issue-server links, with a salt and host of the test's own; the golden
// fid and tid were computed independently for salt 00112233445566778899AABB.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tasktypes/p2sp/IssueServerLink.h"

namespace tessary {
namespace {

// The size needs 33 bits, so a size cut to 32 bits anywhere between making and parsing a link
// would fail the golden comparison and the round trip.
constexpr uint64_t kSize = 0x123456789;
const std::u16string kFid = u"AAECAwQFBgcICQoLDA0ODxAREhOJZ0UjAQAAAKChoqOkpaanqKmqq6ytrq*wsbKz";
// This value holds only together with the salt set in SetUp, the ids filled there and kSize; a
// change to one of them calls for new golden strings.
const std::u16string kTid = u"4CBC63F7394514ECFDA0D1CDC8293D40";

class IssueServerLinkTest : public testing::Test {
 protected:
  // The last argument of setenv overwrites, so a test that shortens or unsets a variable does not
  // affect the next test of this fixture.
  void SetUp() override {
    setenv("TESSARY_ISSUE_SERVER_SALT", "00112233445566778899AABB", 1);
    setenv("TESSARY_ISSUE_SERVER_HOST", "issue.example", 1);
    // All 40 bytes differ from one another, so swapped ids or a field shifted by one byte cannot
    // compare equal.
    for (int i = 0; i < 20; ++i) {
      cid_[i] = static_cast<uint8_t>(i);
      gcid_[i] = static_cast<uint8_t>(0xA0 + i);
    }
  }

  uint8_t cid_[20];
  uint8_t gcid_[20];
};

TEST_F(IssueServerLinkTest, GoldenLinkAndRoundTrip) {
  std::u16string link;
  // Null for host and path selects the environment's host and the path "download".
  ASSERT_TRUE(MakeIssueServerLink(nullptr, nullptr, cid_, kSize, gcid_, -5, link));
  EXPECT_EQ(link, u"http://issue.example/download?fid=" + kFid +
                      u"&mid=666&threshold=150&tid=" + kTid + u"&srcid=-5&verno=1");
  std::u16string host, path;
  uint8_t cid[20], gcid[20];
  uint64_t size = 0;
  ASSERT_TRUE(ParseIssueServerLink(link, host, path, cid, size, gcid));
  // The host comes back with its scheme and the path without its slash, so the two are not simply
  // the arguments given to the maker.
  EXPECT_EQ(host, u"http://issue.example");
  EXPECT_EQ(path, u"download");
  EXPECT_EQ(size, kSize);
  EXPECT_EQ(std::memcmp(cid, cid_, 20), 0);
  EXPECT_EQ(std::memcmp(gcid, gcid_, 20), 0);
  EXPECT_TRUE(IsIssueServerLink(link));

  ASSERT_TRUE(MakeIssueServerLink(u"https://mirror.example:81", u"get", cid_, kSize, gcid_, 7,
                                  link));
  // Searching backwards from position 0 can match only at position 0, which makes this a prefix
  // test.
  EXPECT_EQ(link.rfind(u"https://mirror.example:81/get?fid=", 0), 0u)
      << "a host that names its scheme keeps it";
  ASSERT_TRUE(MakeIssueServerLink(u"h.example", nullptr, cid_, kSize, gcid_, 7, link));
  EXPECT_EQ(link.rfind(u"http://h.example/download?", 0), 0u);
  ASSERT_TRUE(MakeIssueServerLink(u"h.example/go?to=ftp://x", nullptr, cid_, kSize, gcid_, 7,
                                  link));
  EXPECT_EQ(link.rfind(u"http://h.example/go?to=ftp://x/download?", 0), 0u)
      << "only a scheme at the start counts";
}

TEST_F(IssueServerLinkTest, RefusedLinks) {
  const std::u16string tail = u"&mid=666&threshold=150&tid=" + kTid + u"&srcid=1&verno=1";
  struct Case {
    const char* label;
    std::u16string url;
  };
  // A good fid carries 20 + 8 + 20 = 48 bytes in 64 characters. The first two cases decode to 45
  // and 54 bytes; the third replaces the last character, so its length stays 64 and only the
  // alphabet is wrong.
  const Case cases[] = {
      {"fid of 60 characters", u"http://h/download?fid=" + kFid.substr(0, 60) + tail},
      {"fid of 72 characters", u"http://h/download?fid=" + kFid + u"AAAAAAAA" + tail},
      {"character outside both alphabets", u"http://h/download?fid=" + kFid.substr(0, 63) + u"!" + tail},
      {"two question marks", u"http://h/download?x=1?fid=" + kFid},
      {"no slash", u"download?fid=" + kFid},
      {"slash right after the colon", u"http:/?fid=" + kFid},
      {"no fid", u"http://h/download?mid=666"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::u16string host = u"kept", path = u"kept";
    uint8_t cid[20], gcid[20];
    uint64_t size = 1;
    EXPECT_FALSE(ParseIssueServerLink(c.url, host, path, cid, size, gcid));
  }
  // A later fid that decodes is used when the first does not.
  std::u16string host, path;
  uint8_t cid[20], gcid[20];
  uint64_t size = 0;
  // This link has no tid, mid or verno, so parsing depends on the fid alone and does not check the
  // others' presence.
  EXPECT_TRUE(ParseIssueServerLink(u"http://h/p?fid=AAAA&fid=" + kFid, host, path, cid, size,
                                   gcid));
  EXPECT_EQ(size, kSize);
  // Outputs are cleared when no fid decodes.
  host = u"kept";
  // The size still holds kSize from the successful parse above, so the zero below shows that the
  // failing call wrote it.
  EXPECT_FALSE(ParseIssueServerLink(u"http://h/p?fid=AAAA", host, path, cid, size, gcid));
  EXPECT_EQ(host, u"");
  EXPECT_EQ(size, 0u);
}

TEST_F(IssueServerLinkTest, LinksThatCannotBeMade) {
  std::u16string link = u"stale";
  // A size of zero is refused, and the old link is emptied rather than left for the caller to use
  // by mistake.
  EXPECT_FALSE(MakeIssueServerLink(nullptr, nullptr, cid_, 0, gcid_, 1, link));
  EXPECT_EQ(link, u"");
  EXPECT_FALSE(MakeIssueServerLink(nullptr, nullptr, nullptr, kSize, gcid_, 1, link));
  EXPECT_FALSE(MakeIssueServerLink(nullptr, nullptr, cid_, kSize, nullptr, 1, link));
  // The environment is changed between calls, so the maker has to read it on each call. Its host
  // is only a fallback: the same call succeeds once a host is passed.
  unsetenv("TESSARY_ISSUE_SERVER_HOST");
  EXPECT_FALSE(MakeIssueServerLink(nullptr, nullptr, cid_, kSize, gcid_, 1, link));
  EXPECT_TRUE(MakeIssueServerLink(u"h", nullptr, cid_, kSize, gcid_, 1, link));
  // Four hex digits, against the fixture's 24, are refused just as a missing salt is; a host in
  // the arguments does not make up for it.
  setenv("TESSARY_ISSUE_SERVER_SALT", "0011", 1);
  EXPECT_FALSE(MakeIssueServerLink(u"h", nullptr, cid_, kSize, gcid_, 1, link));
  unsetenv("TESSARY_ISSUE_SERVER_SALT");
  EXPECT_FALSE(MakeIssueServerLink(u"h", nullptr, cid_, kSize, gcid_, 1, link));
}

TEST(LinkBase64Test, RemaindersArePadded) {
  // The bits of FB FF BF split into 62, 63, 62, 63, which pins '*' to 62 and '-' to 63. One byte
  // gives 62 and 48, hence "*w=="; two give 62, 63 and 60, hence "*-8=".
  const uint8_t bytes[] = {0xFB, 0xFF, 0xBF};
  char out[9];
  EncodeLinkBase64(out, bytes, 3);
  EXPECT_STREQ(out, "*-*-");
  EncodeLinkBase64(out, bytes, 1);
  EXPECT_STREQ(out, "*w==");
  EncodeLinkBase64(out, bytes, 2);
  EXPECT_STREQ(out, "*-8=");
}

}  // namespace
}  // namespace tessary
