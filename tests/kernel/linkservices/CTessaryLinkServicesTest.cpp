/*
 * Checks how links and partial-download file names are sorted into task types, how private links
 * are made and read back, and what the link services answer to null arguments. The table tests
 * name the current row through SCOPED_TRACE and start the type at -1, which is no answer, so a
 * refusal that forgot to write 0 would show. Magnet and ed2k links need the parser library whose
 * path the fixture sets. An http link does not, so the tests outside the fixture either stay with
 * http or expect the refusal.
 */
#include "kernel/linkservices/CTessaryLinkServices.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "platform/com/BstrHolder.h"

namespace tessary::test {
namespace {

// The hash has its full 40 hex digits, as the ed2k link below has its full 32, so that a refusal
// in the test without the library is not down to a malformed link.
const std::u16string kMagnet = u"magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567&dn=a";
const std::u16string kEd2k = u"ed2k://|file|disc.iso|1048576|0123456789ABCDEF0123456789ABCDEF|/";

// The BSTR belongs to the caller, so its text is copied out by the stored length before it is
// freed. EXPECT is used because an ASSERT cannot return from a function that has a result.
std::u16string MakeLink(const std::u16string& url) {
  BSTR link = nullptr;
  EXPECT_EQ(CTessaryLinkServices::MakeCorvanePrivateUrl(url.c_str(), &link), S_OK);
  std::u16string text(link, SysStringLen(link));
  SysFreeString(link);
  return text;
}

class LinkServicesTest : public testing::Test {
 protected:
  // Set before each test, because the magnet and ed2k rows end in E_FAIL without it.
  void SetUp() override { SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll"); }
};

// A private link takes the type of the URL inside it: the wrapped magnet gives 2, and the wrapped
// ftp folder is refused just as the bare one is. An ftp host without a path counts as a folder
// too.
TEST_F(LinkServicesTest, TaskTypeOfEachLinkForm) {
  struct {
    const char* label;
    std::u16string url;
    int type;
    HRESULT result;
  } const rows[] = {
      {"http_file", u"http://example.com/file.zip", 1, S_OK},
      // Only an FTP folder is no download; an HTTP path ending in '/' is one.
      {"http_folder", u"http://example.com/dir/", 1, S_OK},
      {"https_upper_case", u"HTTPS://example.com/a.bin", 1, S_OK},
      {"ftp_file", u"ftp://example.com/pub/disc.iso", 1, S_OK},
      {"ftp_folder", u"ftp://example.com/pub/", 0, E_FAIL},
      {"ftps_folder", u"FTPS://example.com/pub/", 0, E_FAIL},
      {"ftp_root", u"ftp://example.com", 0, E_FAIL},
      {"unsupported_scheme", u"mms://example.com/clip", 0, E_FAIL},
      {"ed2k", kEd2k, 3, S_OK},
      {"magnet", kMagnet, 2, S_OK},
      {"plain_text", u"not a link at all", 0, E_FAIL},
      {"private_http", MakeLink(u"http://example.com/file.zip"), 1, S_OK},
      {"private_magnet", MakeLink(kMagnet), 2, S_OK},
      {"private_ftp_folder", MakeLink(u"ftp://example.com/pub/"), 0, E_FAIL},
      // "AA" + nothing + "ZZ": a private link of no URL.
      {"private_empty", u"corvane://QUFaWg==", 0, E_FAIL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    int type = -1;
    EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromUrl(row.url.c_str(), &type), row.result);
    EXPECT_EQ(type, row.type);
  }
}

// A plain TEST, since the fixture's SetUp would give the path; it must run in a process where that
// SetUp has not run before. The http link at the end shows that the parser is needed only for some
// link forms.
TEST(LinkServicesWithoutLibraryTest, LinksNeedTheLinkParser) {
  // The library path is never set in this process.
  for (const std::u16string& link : {kMagnet, kEd2k}) {
    int type = -1;
    EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromUrl(link.c_str(), &type), E_FAIL);
    EXPECT_EQ(type, 0);
  }
  int type = -1;
  EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromUrl(u"http://example.com/a", &type), S_OK);
  EXPECT_EQ(type, 1);
}

// The ending .nq or .qznq marks a partial download, and what stands before it picks the type:
// .bt.qznq gives 2, .emule.nq gives 3, file.zip.qznq gives 1. A .cfg counts only after one of
// these endings, and then gives 1 even for movie.bt.qznq.cfg.
TEST(LinkServicesImportTest, TaskTypeOfPartialDownloadFiles) {
  struct {
    const char16_t* path;
    int type;
    HRESULT result;
  } const rows[] = {
      {u"/dl/movie.bt.qznq", 2, S_OK},
      {u"/dl/disc.emule.nq", 3, S_OK},
      {u"C:\\dl\\DISC.EMULE.NQ", 3, S_OK},  // either separator, any case
      {u"/dl/file.zip.qznq", 1, S_OK},
      {u"/dl/file.QZNQ", 1, S_OK},
      {u"/dl/movie.bt.qznq.cfg", 1, S_OK},
      {u"/dl/file.nq.CFG", 1, S_OK},
      {u"/dl/file.cfg", 0, E_FAIL},
      {u"/dl/file.zip", 0, E_FAIL},
      {u"/dl.bt.qznq/file", 0, E_FAIL},  // only the file name counts
      {u"", 0, E_FAIL},
  };
  for (const auto& row : rows) {
    // Narrowing each char16_t to char is enough for the trace, as the paths are ASCII.
    SCOPED_TRACE(std::string(row.path, row.path + std::char_traits<char16_t>::length(row.path)));
    int type = -1;
    EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromImportingFile(row.path, &type), row.result);
    EXPECT_EQ(type, row.type);
  }
}

TEST(LinkServicesPrivateLinkTest, MakeAndParseRoundTrip) {
  // Two characters lie outside ASCII, so a link read back in the wrong code page would not give
  // the same URL.
  const std::u16string url = u"http://example.com/\u6587\u4EF6.zip";
  std::u16string link = MakeLink(url);
  EXPECT_EQ(CTessaryLinkServices::IsCorvanePrivateUrl(link.c_str()), S_OK);
  EXPECT_EQ(CTessaryLinkServices::IsCorvanePrivateUrl(url.c_str()), S_FALSE);

  BSTR parsed = nullptr;
  int code_page = 0;
  ASSERT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrl(link.c_str(), &parsed, &code_page), S_OK);
  EXPECT_EQ(std::u16string(parsed, SysStringLen(parsed)), url);
  EXPECT_EQ(code_page, 65001) << "the link holds the URL's UTF-8 bytes";
  SysFreeString(parsed);

  ASSERT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrlBasic(link.c_str(), &parsed), S_OK);
  EXPECT_EQ(std::u16string(parsed, SysStringLen(parsed)), url);
  SysFreeString(parsed);

  // parsed still holds the freed pointer, so it is cleared first; the check below then shows that
  // S_FALSE leaves no string to free.
  parsed = nullptr;
  EXPECT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrl(url.c_str(), &parsed, &code_page), S_FALSE);
  EXPECT_EQ(parsed, nullptr);
  BSTR made = nullptr;
  EXPECT_EQ(CTessaryLinkServices::MakeCorvanePrivateUrl(u"", &made), S_FALSE);
  EXPECT_EQ(made, nullptr);
}

TEST(LinkServicesPrivateLinkTest, NullArgumentsAreRefused) {
  BSTR out = nullptr;
  int value = 0;
  VARIANT record{};
  EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromUrl(nullptr, &value), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromUrl(u"http://a/b", nullptr), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromImportingFile(nullptr, &value), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::GetTaskTypeFromImportingFile(u"a.nq", nullptr), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::IsCorvanePrivateUrl(nullptr), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrl(nullptr, &out, &value), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrl(u"corvane://x", nullptr, &value),
            E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrl(u"corvane://x", &out, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::ParseCorvanePrivateUrlBasic(u"corvane://x", nullptr),
            E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::MakeCorvanePrivateUrl(nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::MakeCorvanePrivateUrl(u"http://a/b", nullptr), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::GetUrlFeature(nullptr, 0, &record), E_INVALIDARG);
  // Not a null argument: the middle parameter is refused at 1, while AnswersABoolRecord gets its
  // answer with 0.
  EXPECT_EQ(CTessaryLinkServices::GetUrlFeature(u"http://a/b", 1, &record), E_INVALIDARG);
  EXPECT_EQ(CTessaryLinkServices::GetUrlFeature(u"http://a/b", 0, nullptr), E_INVALIDARG);
  // out went into several refused calls, and none may have written to it.
  EXPECT_EQ(out, nullptr);
}

TEST(LinkServicesUrlFeatureTest, AnswersABoolRecord) {
  struct {
    const char* label;
    std::u16string url;
    // Compared with 1, not with VARIANT_TRUE, which is -1: a caller that tests for VARIANT_TRUE
    // would miss the answer.
    VARIANT_BOOL value;
  } const rows[] = {
      {"plain_download", u"http://example.com/file.zip", 0},
      {"video_link",
       u"http://example.com/play?type=hvod&gcid=0123456789ABCDEF0123456789ABCDEF01234567"
       u"&tcid=0123456789ABCDEF0123456789ABCDEF01234567&name=a.mp4&filesize=100"
       u"&url=http%3A%2F%2Fexample.com%2Fa.mp4",
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    VARIANT record;
    // The record arrives full of junk, so the call must not clear it as the BSTR it claims to
    // hold; that would free a wild pointer.
    record.vt = VT_BSTR;
    record.wReserved1 = 0x7777;
    record.llVal = 0x1234567812345678;
    ASSERT_EQ(CTessaryLinkServices::GetUrlFeature(row.url.c_str(), 0, &record), S_OK);
    uint32_t head = 0;
    // Reads vt and wReserved1 as one number. If only vt were set, it would be 0x7777000B, so 11
    // shows that the reserved word is zeroed too.
    std::memcpy(&head, &record, sizeof head);
    EXPECT_EQ(head, 11u);  // the first 32 bits: VT_BOOL
    EXPECT_EQ(record.boolVal, row.value);
  }
}

}  // namespace
}  // namespace tessary::test
