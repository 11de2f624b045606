// The Bt download helper bound to a kernel past its first phase: the
// settings it keeps in the task manager, magnet links both ways, and the
// seed file parsers it makes.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "platform/com/BstrHolder.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/bt/IBtSeedFileParser.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

using QzTessary::CBtDownloadHelper;
using platform::BstrHolder;
using platform::ComPtr;

// The 40 hex digits spell the bytes 0x00 to 0x13 in order. Links are compared as exact text, so
// the upper case matters.
constexpr char16_t kMagnet[] = u"magnet:?xt=urn:btih:000102030405060708090A0B0C0D0E0F10111213";

// Each test gets its own kernel and temporary folder, and takes the helper from that kernel, so
// settings start from their defaults.
class BtDownloadHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    // The two parts are joined without a separator, so GetModuleDirectory has to return a path
    // that ends in one.
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
    kernel_ = NewKernel();
    ASSERT_EQ(kernel_->InitializeInitially(FolderText(MakeTempDir("kernel")).c_str()), S_OK);
    ASSERT_EQ(kernel_->GetBtDownloadHelper(helper_.Out()), S_OK);
  }
  void TearDown() override {
    // The helper reference is given up before the kernel shuts down, so none is held across
    // Uninitialize.
    helper_.Reset();
    kernel_->Uninitialize();
  }

  std::u16string ConfigurationPath() {
    BstrHolder path;
    EXPECT_EQ(helper_->GetConfigurationFilePath(path.Out()), S_OK);
    return path.ToU16String();
  }

  platform::ComPtr<KernelObject> kernel_;
  ComPtr<IBtDownloadHelper> helper_;
};

TEST_F(BtDownloadHelperTest, SettingsLiveInTheTaskManager) {
  struct Row {
    const char16_t* given;
    const char16_t* stored;
  };
  // A missing separator is added and an existing one is not doubled. The empty path stays empty,
  // since a separator alone would name the root folder.
  const Row rows[] = {{u"/data/bt", u"/data/bt/"}, {u"/data/bt/", u"/data/bt/"}, {u"", u""}};
  for (const Row& row : rows) {
    ASSERT_EQ(helper_->SetConfigurationFilePath(row.given), S_OK);
    EXPECT_EQ(ConfigurationPath(), row.stored);
    // Reading the task manager directly shows that the helper passes the value on and does not
    // merely keep a copy of its own.
    EXPECT_EQ(kernel_->GetTaskMgr().GetBtConfigurationFilePath(), row.stored);
  }
  EXPECT_EQ(helper_->SetConfigurationFilePath(nullptr), E_INVALIDARG);

  ULONG period = 0;
  ASSERT_EQ(helper_->GetScheduledSeedingPeriod(&period), S_OK);
  EXPECT_EQ(period, 0xFFFFFFFFu) << "never expires until set";
  ASSERT_EQ(helper_->SetScheduledSeedingPeriod(3600), S_OK);
  ASSERT_EQ(helper_->GetScheduledSeedingPeriod(&period), S_OK);
  EXPECT_EQ(period, 3600u);
  EXPECT_EQ(kernel_->GetTaskMgr().GetScheduledSeedingPeriod(), 3600u);
  EXPECT_EQ(helper_->GetScheduledSeedingPeriod(nullptr), E_INVALIDARG);
}

TEST_F(BtDownloadHelperTest, TheMagnetFolderEndsInOneSeparatorAndReportsAChange) {
  EXPECT_EQ(helper_->SetMagnetDownloadSavePath(u"/data/magnet"), S_OK);
  // The path is normalised before it is compared: both spellings become /data/magnet/, so the
  // second call changes nothing and answers S_FALSE.
  EXPECT_EQ(helper_->SetMagnetDownloadSavePath(u"/data/magnet//"), S_FALSE);
  BstrHolder path;
  ASSERT_EQ(helper_->GetMagnetDownloadSavePath(path.Out()), S_OK);
  EXPECT_EQ(path.View(), u"/data/magnet/");
  EXPECT_EQ(helper_->SetMagnetDownloadSavePath(nullptr), E_INVALIDARG);
  // `held` only copies the pointer; `path` still owns the string. A nonnull out value is refused,
  // because overwriting it could leak the string it points to.
  BSTR held = path.Get();
  EXPECT_EQ(helper_->GetMagnetDownloadSavePath(&held), E_INVALIDARG);
}

TEST_F(BtDownloadHelperTest, MagnetLinksBothWays) {
  ComPtr<IBtDownloadHelper2> maker;
  ASSERT_EQ(helper_->QueryInterface(IID_IBtDownloadHelper2, maker.OutVoid()), S_OK);
  uint8_t bytes[20];
  // The same bytes 0x00 to 0x13 that kMagnet spells, so one pair of values checks both making and
  // parsing.
  for (uint8_t i = 0; i < 20; ++i) bytes[i] = i;
  BstrHolder link;
  ASSERT_EQ(maker->MakeMagnetUrl(bytes, link.Out()), S_OK);
  EXPECT_EQ(link.View(), kMagnet);
  BstrHolder none;
  EXPECT_EQ(maker->MakeMagnetUrl(nullptr, none.Out()), E_INVALIDARG);

  std::u16string wrapped;
  // ParseMagnetUrl must also accept the link in its wrapped form and find the same hash inside.
  ASSERT_TRUE(MakeCorvanePrivateUrl(kMagnet, wrapped));
  for (const std::u16string& text : {std::u16string(kMagnet), wrapped}) {
    // Cleared on each pass, so the second form cannot succeed on the hash left by the first.
    uint8_t hash[20] = {};
    ASSERT_EQ(helper_->ParseMagnetUrl(text.c_str(), hash), S_OK);
    EXPECT_EQ(std::memcmp(hash, bytes, 20), 0);
  }
}

TEST_F(BtDownloadHelperTest, ARejectedMagnetLinkIsAFailureAndWritesNothing) {
  // A success code here let callers take the untouched buffer for a hash.
  const char16_t* rows[] = {u"", u"magnet:?dn=x", u"magnet:?xt=urn:btih:0001", u"http://example.invalid/a",
                            u"magnet:?xt=urn:btih:ZZ0102030405060708090A0B0C0D0E0F10111213"};
  // The rows fail in different ways: no text, no xt field, a hash of only 4 digits, another
  // scheme, and a hash of the right 40 characters whose first two are not hex digits. The last one
  // catches a parser that checks only the length or writes bytes before it has checked them all.
  for (const char16_t* text : rows) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    uint8_t hash[20];
    // A nonzero fill makes even a write of zeros visible.
    std::memset(hash, 0x5A, sizeof(hash));
    EXPECT_TRUE(FAILED(helper_->ParseMagnetUrl(text, hash)));
    for (uint8_t byte : hash) EXPECT_EQ(byte, 0x5A);
  }
  uint8_t hash[20];
  EXPECT_EQ(helper_->ParseMagnetUrl(nullptr, hash), E_INVALIDARG);
  EXPECT_EQ(helper_->ParseMagnetUrl(kMagnet, nullptr), E_INVALIDARG);
}

TEST_F(BtDownloadHelperTest, SeedFileParsersRunOnTheKernelsCommands) {
  EXPECT_EQ(helper_->CreateSeedFileParser(nullptr, nullptr), E_INVALIDARG);
  ComPtr<IBtSeedFileParser> parser;
  // Making the parser does not touch the file, so a path that does not exist still gives S_OK.
  ASSERT_EQ(helper_->CreateSeedFileParser(u"/nonexistent/x.torrent", parser.Out()), S_OK);
  IBtSeedFileParser* held = parser.Get();
  EXPECT_EQ(helper_->CreateSeedFileParser(u"/x.torrent", &held), E_INVALIDARG);
  // Posted to the kernel's command manager: the missing file fails there.
  ASSERT_EQ(parser->ParseAsync(nullptr, 0), S_OK);
  // S_OK from ParseAsync only means the command was posted. The result may be read once the
  // command manager is idle; the wait pumps messages for at most 20 seconds.
  ASSERT_TRUE(platform::RunUntil([&] { return !kernel_->GetCommandMgr()->IsBusy(); }, 20000));
  ComPtr<IBtSeedFileInfo> info;
  EXPECT_EQ(parser->GetResult(info.Out()), E_FAIL);
  EXPECT_EQ(helper_->Reserved12(1, 2, 3), E_NOTIMPL);
}

TEST(BtDownloadHelperUnboundTest, SettingsNeedABoundKernel) {
  // There is no fixture here and no kernel is made, so the instance must not be bound to one when
  // this test runs.
  CBtDownloadHelper& helper = *CBtDownloadHelper::GetInstance();
  ULONG period = 0;
  EXPECT_EQ(helper.SetConfigurationFilePath(u"/d"), E_FAIL);
  EXPECT_EQ(helper.GetScheduledSeedingPeriod(&period), E_FAIL);
  ComPtr<IBtSeedFileParser> parser;
  // Making a parser works without a kernel; the failure comes only when ParseAsync has to post its
  // command.
  ASSERT_EQ(helper.CreateSeedFileParser(u"/x.torrent", parser.Out()), S_OK);
  EXPECT_EQ(parser->ParseAsync(nullptr, 0), E_FAIL);
}

}  // namespace
}  // namespace tessary::test
