// The P2sp download helper's URL services and its importer factory.

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/util/CorvanePrivateUrl.h"
#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "tasktypes/p2sp/CP2spDownloadHelper.h"
#include "tasktypes/p2sp/IP2spTaskImporterResult.h"
#include "tasktypes/p2sp/IssueServerLink.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tasktypes/p2sp/P2spImportTestSupport.h"

namespace tessary::test {
namespace {

using QzTessary::CP2spDownloadHelper;
using tessary::platform::BstrHolder;
using tessary::platform::ComPtr;

// Every test here works on the one shared instance, so anything a test changed in it would be seen
// by the tests that run later.
CP2spDownloadHelper& Helper() { return *CP2spDownloadHelper::GetInstance(); }

// Each UTF-16 unit is cut to a char, which is right for ASCII only; it serves the failure messages
// of tables whose texts are ASCII.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(P2spDownloadHelperTest, CreateTaskImporterTakesTemporaryFilesOnly) {
  struct Row {
    const char16_t* path;
    HRESULT expected;
  };
  // Guards against a case-sensitive extension test, a ".cfg" taken as the
  // temporary file itself, and importers made for files no download wrote.
  const Row rows[] = {
      {u"/d/x.bin.qznq", S_OK},        {u"/d/x.bin.qznq.cfg", S_OK},
      {u"/d/x.bin.nq", S_OK},          {u"/d/X.BIN.QZNQ.CFG", S_OK},
      {u"/d/x.bin.Nq", S_OK},          {u"/d/x.bin", E_INVALIDARG},
      {u"/d/x.bin.cfg", E_INVALIDARG}, {u"/d/.cfg", E_INVALIDARG},
      {u"/d/x.qznq/", E_INVALIDARG},   {u"", E_INVALIDARG},
  };
  for (const Row& row : rows) {
    // Each row needs a fresh pointer, because the factory refuses an out parameter that already
    // holds something, as the end of this test checks.
    ComPtr<IP2spTaskImporter> importer;
    EXPECT_EQ(Helper().CreateTaskImporter(row.path, importer.Out()), row.expected)
        << Narrow(row.path);
    // An importer must come back exactly when the call succeeds; a refused path leaves the pointer
    // null.
    EXPECT_EQ(static_cast<bool>(importer), row.expected == S_OK) << Narrow(row.path);
  }
  ComPtr<IP2spTaskImporter> importer;
  EXPECT_EQ(Helper().CreateTaskImporter(nullptr, importer.Out()), E_INVALIDARG);
  EXPECT_EQ(Helper().CreateTaskImporter(u"/d/x.qznq", nullptr), E_INVALIDARG);
  // Any non-null value will do for an occupied out parameter. This one does not point to an
  // importer, so it must not be called through or released.
  IP2spTaskImporter* filled = reinterpret_cast<IP2spTaskImporter*>(&importer);
  EXPECT_EQ(Helper().CreateTaskImporter(u"/d/x.qznq", &filled), E_INVALIDARG);
}

class P2spDownloadHelperImportTest : public EngineTest {};

// Follows a download from the name of its configuration file to the import result. The name ends
// in an upper-case ".CFG", and the reported data file is "f.iso", with both ".CFG" and ".qznq"
// gone and the folder kept.
TEST_F(P2spDownloadHelperImportTest, ConfigurationFileImportsItsDownloadInTheSameFolder) {
  const auto folder = MakeTempDir("helper-import");
  WriteUnfinishedDownload(folder / "f.iso", "http://host.test/f.iso");
  ComPtr<IP2spTaskImporter> importer;
  ASSERT_EQ(Helper().CreateTaskImporter(Wide((folder / "f.iso.qznq.CFG").string()).c_str(),
                                        importer.Out()),
            S_OK);
  RecordingImportCallback callback;
  ASSERT_EQ(importer->RequestResultAsync(&callback, 3), S_OK);
  // The request only starts the import; its answer arrives through the callback while the test
  // pumps. GetResult is therefore asked after the callback has reported success.
  ASSERT_TRUE(PumpUntil([&] { return callback.calls == 1; }));
  ASSERT_EQ(callback.lastResult, S_OK);
  ComPtr<IP2spTaskImporterResult> result;
  ASSERT_EQ(importer->GetResult(result.Out()), S_OK);
  BstrHolder dataFile;
  ASSERT_EQ(result->GetDataFile(dataFile.Out()), S_OK);
  EXPECT_EQ(dataFile.ToU16String(), Wide((folder / "f.iso").string()));
}

TEST(P2spDownloadHelperTest, IsSchemaSupportedAnswersForTheEngineSchemes) {
  struct Row {
    const char16_t* url;
    HRESULT expected;
  };
  // Guards against a scheme matched without its "://", in one letter case
  // only, or taken from the middle of the text.
  const Row rows[] = {
      {u"http://h/a", S_OK},
      {u"HTTPS://h/a", S_OK},
      {u"ftp://h/a", S_OK},
      {u"ftps://h/a", S_OK},
      {u"ed2k://|file|a|1|0123456789ABCDEF0123456789ABCDEF|/", S_FALSE},
      {u"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", S_FALSE},
      {u"mms://h/a", S_FALSE},
      {u"file:///tmp/a", S_FALSE},
      {u"http:/h/a", S_FALSE},
      {u"x?u=http://h/a", S_FALSE},
      {u"", S_FALSE},
  };
  for (const Row& row : rows) {
    // S_FALSE is a success code and passes SUCCEEDED, so callers must compare with S_OK; the exact
    // comparison here keeps the two apart. An empty text is merely unsupported, while null is an
    // invalid argument.
    EXPECT_EQ(Helper().IsSchemaSupported(row.url), row.expected) << Narrow(row.url);
  }
  EXPECT_EQ(Helper().IsSchemaSupported(nullptr), E_INVALIDARG);
}

TEST(P2spDownloadHelperTest, ParseFileNameFromUrlPathGivesOnlySafeNames) {
  std::u16string privateLink;
  // The private link is built here from a known URL, so the expected "movie.avi" shows that the
  // link is unwrapped before the name is cut out and the query dropped.
  ASSERT_TRUE(tessary::MakeCorvanePrivateUrl(u"http://h/dir/movie.avi?x=1", privateLink));
  // Escapes are decoded before the last component is taken: "%2F..%2Fetc%2Fpasswd" becomes
  // "/../etc/passwd" and gives "passwd", and "%2e%2e" becomes ".." and gives "index.html".
  // Splitting first would let a separator into the name. Names that are too long, here 304 and
  // 1504 characters, are refused and not shortened. A null name in a row means that no string may
  // come back.
  struct Row {
    const char* label;
    std::u16string path;
    HRESULT expected;
    const char16_t* name;
  };
  // Guards against a name that climbs out of the save folder, hides a
  // separator or control character, or overflows the name buffer.
  const Row rows[] = {
      {"plain", u"/a/b/file.iso?x=1", S_OK, u"file.iso"},
      {"decoded", u"/a/%E4%B8%AD.txt", S_OK, u"\u4E2D.txt"},
      {"private link decoded first", privateLink, S_OK, u"movie.avi"},
      {"parent folder", u"/a/..", S_OK, u"index.html"},
      {"encoded parent folder", u"/a/%2e%2e", S_OK, u"index.html"},
      {"encoded separator", u"/a/%2F..%2Fetc%2Fpasswd", S_OK, u"passwd"},
      {"encoded backslash", u"/a/..%5C..%5Cx.bin", S_OK, u"x.bin"},
      {"control character", u"/a/x%7F.bin", E_FAIL, nullptr},
      {"longer than a file system takes", u"/a/" + std::u16string(300, u'n') + u".bin", E_FAIL,
       nullptr},
      {"longer than the name buffer", u"/a/" + std::u16string(1500, u'n') + u".bin", E_FAIL,
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    BstrHolder name;
    EXPECT_EQ(Helper().ParseFileNameFromUrlPath(row.path.c_str(), 0xFFFFFFFF, name.Out()),
              row.expected);
    if (row.name == nullptr) {
      EXPECT_TRUE(name.IsNull());
    } else {
      EXPECT_EQ(name.ToU16String(), row.name);
    }
  }
  BstrHolder filled(std::u16string_view(u"kept"));
  // This copies the pointer only; the holder still owns the string, so the refused call must
  // neither free nor replace it.
  BSTR before = filled.Get();
  EXPECT_EQ(Helper().ParseFileNameFromUrlPath(u"/a/b.iso", 0, &before), E_INVALIDARG);
  BSTR empty = nullptr;
  EXPECT_EQ(Helper().ParseFileNameFromUrlPath(nullptr, 0, &empty), E_INVALIDARG);
  EXPECT_EQ(Helper().ParseFileNameFromUrlPath(u"/a/b.iso", 0, nullptr), E_INVALIDARG);
}

TEST(P2spDownloadHelperTest, BothInterfacesAnswerOnTheOneObject) {
  IP2spDownloadHelper* first = &Helper();
  ComPtr<IP2spDownloadHelper2> second;
  ASSERT_EQ(first->QueryInterface(IID_IP2spDownloadHelper2, second.OutVoid()), S_OK);
  ComPtr<IUnknown> fromFirst;
  ComPtr<IUnknown> fromSecond;
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, fromFirst.OutVoid()), S_OK);
  ASSERT_EQ(second->QueryInterface(IID_IUnknown, fromSecond.OutVoid()), S_OK);
  // Pointers to two interfaces of one object may differ in value, so identity is compared through
  // IUnknown, for which COM demands the same pointer from every interface.
  EXPECT_EQ(fromFirst.Get(), fromSecond.Get()) << "one identity, as COM requires";
  ComPtr<IP2spDownloadHelper> back;
  EXPECT_EQ(second->QueryInterface(IID_IP2spDownloadHelper, back.OutVoid()), S_OK);
  EXPECT_EQ(back.Get(), first);
}

TEST(P2spDownloadHelperTest, MakePublishUrlBuildsAnIssueServerLinkThatParsesBack) {
  // The salt has to come from the environment, while the host is passed in the call, so only the
  // salt is set.
  setenv("TESSARY_ISSUE_SERVER_SALT", "00112233445566778899AABB", 1);
  const BYTE cid[20] = {1, 2, 3};
  const BYTE gcid[20] = {9, 8, 7};
  BstrHolder url;
  // The helper takes both ids before the size and the path before the host, whereas
  // MakeIssueServerLink takes the host first and the size between the ids. The parsed host and
  // path below would expose a mix-up.
  ASSERT_EQ(Helper().MakePublishUrl(5, cid, gcid, 123456, u"get", u"issue.test", url.Out()), S_OK);
  std::u16string host;
  std::u16string path;
  uint8_t gotCid[20] = {};
  uint8_t gotGcid[20] = {};
  uint64_t size = 0;
  ASSERT_TRUE(tessary::ParseIssueServerLink(url.ToU16String(), host, path, gotCid, size, gotGcid));
  EXPECT_EQ(host, u"http://issue.test");
  EXPECT_EQ(size, 123456u);
  EXPECT_EQ(path, u"get");
  // All 20 bytes are compared, including the zeros that follow the three given ones.
  EXPECT_EQ(0, std::memcmp(gotCid, cid, 20));
  EXPECT_EQ(0, std::memcmp(gotGcid, gcid, 20));

  BstrHolder none;
  // Arguments that are well formed but yield no link give E_FAIL; a null id or out parameter gives
  // E_INVALIDARG. The holder stays null after the failure, so the next call can use it again.
  EXPECT_EQ(Helper().MakePublishUrl(5, cid, gcid, 0, nullptr, u"issue.test", none.Out()), E_FAIL)
      << "no link for an empty file";
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(Helper().MakePublishUrl(5, nullptr, gcid, 1, nullptr, nullptr, none.Out()),
            E_INVALIDARG);
  EXPECT_EQ(Helper().MakePublishUrl(5, cid, gcid, 1, nullptr, nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace tessary::test
