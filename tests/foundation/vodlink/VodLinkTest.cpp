// Video-service links: the path form with its check values, the query
// forms and the media-file test. The check values of the fixtures were
// computed by an independent MD5.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/vodlink/VodLink.h"

namespace tessary {
namespace {

const std::u16string kGcid = u"0102030405060708090A0B0C0D0E0F1011121314";
const std::u16string kTcid = u"2122232425262728292A2B2C2D2E2F3031323334";
// MD5(GCID, tcid, size) for the sizes used below.
const std::u16string kCheck1M = u"DDD01C7A155686BDBA60C22464C20636";
const std::u16string kCheck2047 = u"6E2CCE475A11529E24DE94E3870A6A88";
const std::u16string kCheck2048 = u"357AF26340D127A0F8DA6293F32004BB";
// The check for 1 MiB continued with "x1" and half of kCheck1M's UTF-16 bytes.
const std::u16string kSecondCheck = u"BFE53A633220134F119F1F14AAB45A58";

std::u16string Link(const std::u16string& type, const std::u16string& size,
                    const std::u16string& middle, const std::u16string& check,
                    const std::u16string& name = u"movie.rmvb") {
  return u"http://v.host:8080/" + type + u"/" + kGcid + u"/" + kTcid + u"/" + size + u"/" +
         middle + check + u"/" + name;
}

// Layout B numbers: a 0x400, b 0x200, block 0x10000, 7, 100, c 0x800.
const std::u16string kLayoutB = u"400/200/10000/7/64/800/";

struct PathCase {
  const char* label;
  std::u16string link;
  bool ok;
};

// Guards the path form's checks: a wrong check value, a short file, ranges
// that do not fit the file (the sum c + b must not wrap), missing pieces.
TEST(VodLinkTest, PathFormTable) {
  const PathCase cases[] = {
      {"type 2", Link(u"2", u"100000", u"40000/", kCheck1M), true},
      {"type 2 of 2048 bytes", Link(u"2", u"800", u"", kCheck2048), true},
      {"type 2 of 2047 bytes", Link(u"2", u"7FF", u"", kCheck2047), false},
      {"one digit of the check differs",
       Link(u"2", u"100000", u"", u"DDD01C7A155686BDBA60C22464C20637"), false},
      {"type 1 without further pieces", Link(u"1", u"100000", kLayoutB, kCheck1M), true},
      {"type 1 with a second check",
       Link(u"1", u"100000", kLayoutB + u"x1/" + kSecondCheck + u"/", kCheck1M), true},
      {"type 1 with a wrong second check",
       Link(u"1", u"100000", kLayoutB + u"x1/" + kCheck1M + u"/", kCheck1M), false},
      {"type 1 with 15 pieces", Link(u"1", u"100000", kLayoutB + u"x1/", kCheck1M), false},
      {"type 5 ignores a second check",
       Link(u"5", u"100000", kLayoutB + u"x1/" + kCheck1M + u"/", kCheck1M), true},
      {"layout B: c not beyond a", Link(u"1", u"100000", u"800/200/10000/7/64/800/", kCheck1M),
       false},
      {"layout B: c + b beyond the file",
       Link(u"1", u"100000", u"400/200/10000/7/64/FFF00/", kCheck1M), false},
      {"layout B: c + b wraps around",
       Link(u"1", u"100000", u"400/200/10000/7/64/FFFFFFFFFFFFFF00/", kCheck1M), false},
      {"layout C", Link(u"10000", u"100000", u"400/400/10000/7/64/12345/", kCheck1M), true},
      {"layout C: b beyond the file",
       Link(u"10000", u"100000", u"400/FFFFFFFF/10000/7/64/12345/", kCheck1M), false},
      {"layout C: a + b beyond the file",
       Link(u"10000", u"100000", u"FFFFF/400/10000/7/64/12345/", kCheck1M), false},
      {"name without a dot", Link(u"2", u"100000", u"", kCheck1M, u"movie"), false},
      {"ends with a blank", Link(u"2", u"100000", u"", kCheck1M) + u" ", false},
      {"port beyond 16 bits", u"http://v.host:70000/2/" + kGcid + u"/" + kTcid + u"/100000/" +
                                  kCheck1M + u"/m.rmvb",
       false},
      {"host with two colons",
       u"http://a:1:2/2/" + kGcid + u"/" + kTcid + u"/100000/" + kCheck1M + u"/m.rmvb", false},
      {"GCID not hexadecimal", u"http://h/2/XX" + kGcid.substr(2) + u"/" + kTcid + u"/100000/" +
                                   kCheck1M + u"/m.rmvb",
       false},
      {"too few pieces", u"http://h/2/" + kGcid, false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.label);
    CVodLinkInfo info;
    EXPECT_EQ(ParsePathFormLink(c.link, info), c.ok);
    EXPECT_EQ(info.verified, c.ok ? 1 : 0);
  }
}

TEST(VodLinkTest, PathFormFields) {
  CVodLinkInfo info;
  const std::u16string link = Link(u"2", u"100000", u"40000/", kCheck1M);
  ASSERT_TRUE(ParsePathFormLink(link, info));
  EXPECT_EQ(info.url, link);
  EXPECT_EQ(info.host, u"v.host");
  EXPECT_EQ(info.port, 8080);
  EXPECT_EQ(info.linkType, 2);
  EXPECT_EQ(info.fileSize, 0x100000u);
  EXPECT_EQ(info.gcid[0], 0x01);
  EXPECT_EQ(info.tcid[19], 0x34);
  EXPECT_EQ(info.gcidText, std::string(info.gcid.begin(), info.gcid.end()));
  EXPECT_EQ(info.headLength, 1024u);
  EXPECT_EQ(info.middleOffset, 1024u);
  EXPECT_EQ(info.middleLength, 0x100000u - 2048);
  EXPECT_EQ(info.tailOffset, 0x100000u - 1024);
  EXPECT_EQ(info.blockSize, 0x40000u);
  EXPECT_EQ(info.playParam3, 0x100000u - 1024);
  EXPECT_EQ(info.name, u"movie.rmvb");
  EXPECT_EQ(info.ext, u".rmvb");

  CVodLinkInfo without_block;
  ASSERT_TRUE(ParsePathFormLink(Link(u"2", u"100000", u"", kCheck1M), without_block));
  EXPECT_EQ(without_block.blockSize, 512000u);

  CVodLinkInfo b;
  ASSERT_TRUE(ParsePathFormLink(Link(u"1", u"100000", kLayoutB + u"x1/" + kSecondCheck + u"/",
                                     kCheck1M),
                                b));
  EXPECT_EQ(b.secondCheck, kSecondCheck);
  EXPECT_EQ(b.headLength, 0x400u);
  EXPECT_EQ(b.middleLength, 0x400u);
  EXPECT_EQ(b.tailOffset, 0x800u);
  EXPECT_EQ(b.tailLength, 0x100000u - 0x800);
  EXPECT_EQ(b.playParam2, 100u);
  EXPECT_EQ(b.playParam3, 0x100000u - 0x200);

  CVodLinkInfo c;
  ASSERT_TRUE(ParsePathFormLink(Link(u"10000", u"100000", u"400/400/10000/7/64/12345/", kCheck1M),
                                c));
  EXPECT_EQ(c.middleLength, 0x100000u - 0x800);
  EXPECT_EQ(c.tailOffset, 0x100000u - 0x400);
  EXPECT_EQ(c.playParam3, 0x12345u);
}

TEST(VodLinkTest, QueryForms) {
  struct Case {
    const char* label;
    std::u16string link;
    bool ok;
    std::u16string name, ext;
  };
  const std::u16string hvod = u"http://v.host/play.swf?type=hvod&tcid=" + kTcid + u"&gcid=" +
                              kGcid + u"&filesize=100000";
  const Case cases[] = {
      {"vod keeps the first name",
       Link(u"2", u"100000", u"", kCheck1M, u"movie.rmvb.xv") + u"?type=vod", true,
       u"movie.rmvb.xv", u".rmvb"},
      {"vod whose cut text is no link", Link(u"2", u"100000", u"", kCheck1M) + u"?type=vod",
       false, u"", u""},
      {"hvod with a name", hvod + u"&name=clip&ext=.mp4", true, u"clip.mp4", u".mp4"},
      {"hvod name already ends with its extension", hvod + u"&name=clip.mp4&ext=.mp4", true,
       u"clip.mp4", u".mp4"},
      {"hvod with a url", hvod + u"&url=http://h/d/f.flv", true, u"/d\\f.flv", u".flv"},
      {"hvod with a url and another extension", hvod + u"&url=http://h/d/f.flv&ext=.MP4", true,
       u"/d\\f.flv.MP4", u".MP4"},
      {"hvod without tcid", u"http://v.host/p.swf?type=hvod&filesize=1&name=a.mp4", false, u"",
       u""},
      {"hvod tcid not hexadecimal",
       u"http://v.host/p.swf?type=hvod&tcid=ZZ" + kTcid.substr(2) + u"&filesize=1&name=a.mp4",
       false, u"", u""},
      {"hvod without a size", u"http://v.host/p.swf?type=hvod&tcid=" + kTcid + u"&name=a.mp4",
       false, u"", u""},
      {"no type", u"http://v.host/p.swf?tcid=" + kTcid, false, u"", u""},
      {"other type", u"http://v.host/p.swf?type=live&tcid=" + kTcid, false, u"", u""},
      {"first piece without a dot", u"http://vhost/p?type=hvod&tcid=" + kTcid, false, u"", u""},
      {"no query", u"http://v.host/p.swf", false, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CVodLinkInfo info;
    VodLinkParameters parameters;
    ASSERT_EQ(ParseVodLinkUrl(c.link, info, parameters), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.ext, c.ext);
    EXPECT_EQ(info.verified, 1);
  }
  CVodLinkInfo info;
  VodLinkParameters parameters;
  ASSERT_TRUE(ParseVodLinkUrl(hvod + u"&name=clip&ext=.mp4", info, parameters));
  EXPECT_EQ(info.fileSize, 0x100000u);
  EXPECT_EQ(info.tcid[0], 0x21);
  EXPECT_EQ(info.gcid[0], 0x01);
  EXPECT_EQ(info.gcidText, std::string(kTcid.begin(), kTcid.end()));
  EXPECT_EQ(parameters[u"type"], u"hvod");
}

TEST(VodLinkTest, MediaFileTest) {
  struct Case {
    std::u16string text;
    bool ok;
    std::u16string ext, name;
  };
  const Case cases[] = {
      {u"clip.mp4.tmp", false, u"", u"held"},
      {u"a/b/c.rmvb", true, u".rmvb", u"c.rmvb"},
      {u"c.rmvb", true, u".rmvb", u"held.rmvb"},
      {u"x=y.MKV", true, u".mkv", u"y.MKV"},
      {u"song.ram", true, u".ram", u"held.ram"},
      {u"noext", false, u"", u"held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    CVodLinkInfo info;
    info.name = u"held";
    EXPECT_EQ(TakeMediaExtension(c.text, info), c.ok);
    EXPECT_EQ(info.ext, c.ext);
    EXPECT_EQ(info.name, c.name);
  }
}

TEST(VodLinkTest, OfflineServiceHostsAreASetting) {
  const std::u16string link = Link(u"2", u"100000", u"", kCheck1M) + u"?type=vod";
  const std::u16string offline = u"http://dl.offline.example/2/" + kGcid + u"/" + kTcid +
                                 u"/100000/" + kCheck1M + u"/movie.rmvb?type=vod";
  unsetenv("TESSARY_OFFLINE_SERVER_HOSTS");
  EXPECT_FALSE(IsOfflineServerUrl(offline));
  CVodLinkInfo info;
  VodLinkParameters parameters;
  EXPECT_FALSE(ParseOfflineServerUrl(offline, info, parameters));
  // Empty entries of the list match nothing.
  setenv("TESSARY_OFFLINE_SERVER_HOSTS", "|offline.example||", 1);
  EXPECT_TRUE(IsOfflineServerUrl(offline));
  EXPECT_FALSE(IsOfflineServerUrl(link));
  EXPECT_TRUE(ParseOfflineServerUrl(offline, info, parameters));
  EXPECT_EQ(info.host, u"dl.offline.example");
  CVodLinkInfo hvod;
  VodLinkParameters hvod_parameters;
  EXPECT_FALSE(ParseOfflineServerUrl(
      u"http://dl.offline.example/p.swf?type=hvod&tcid=" + kTcid + u"&filesize=1&name=a.mp4",
      hvod, hvod_parameters));
}

TEST(VodLinkTest, UrlFeatureOfPlainPrivateAndOfflineLinks) {
  setenv("TESSARY_OFFLINE_SERVER_HOSTS", "offline.example", 1);
  const std::u16string hvod =
      u"http://v.host/play.swf?type=hvod&tcid=" + kTcid + u"&filesize=100&name=a.mp4";
  std::u16string wrapped;
  ASSERT_TRUE(MakeCorvanePrivateUrl(hvod, wrapped));
  EXPECT_TRUE(GetUrlFeature(hvod));
  EXPECT_TRUE(GetUrlFeature(wrapped));
  EXPECT_FALSE(GetUrlFeature(u"http://v.host/a.mp4"));
  EXPECT_TRUE(GetUrlFeature(u"http://offline.example/2/" + kGcid + u"/" + kTcid + u"/100000/" +
                            kCheck1M + u"/m.rmvb?type=vod"));
  EXPECT_FALSE(GetUrlFeature(u"http://offline.example/p.swf?type=hvod&tcid=" + kTcid +
                             u"&filesize=100&name=a.mp4"))
      << "the offline service knows only the vod form";
}

}  // namespace
}  // namespace tessary
