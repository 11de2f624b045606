// The Emule download helper: the ed2k link parser against the link-parsing
// stand-in, the importer's path rule, the configuration folder, and the
// options the kernel's listeners hear of.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/CorvanePrivateUrl.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "platform/com/BstrHolder.h"
#include "platform/text/Utf8.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/emule/CEmuleTaskImporter.h"
#include "tasktypes/emule/IEd2kUrlInfo.h"
#include "tests/kernel/tessary/KernelTestSupport.h"
#include "tests/tasktypes/emule/RecordingCompletion.h"

namespace tessary::test {
namespace {

using QzTessary::CEmuleDownloadHelper;
using platform::BstrHolder;
using platform::ComPtr;

// These tests drive one helper through its interface and check HRESULTs together with what the out
// parameters hold afterwards. The fixture points the link parser at its library before each test
// and takes the kernel away from the helper after it. Parsing, importer creation and the folder
// setting answer at once and need no kernel from the test. Option calls are also heard by a sink
// attached to a kernel, and the credit import answers only when the test pumps the queue.
class EmuleDownloadHelperTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The file name is appended without a separator, so the module directory must already end in
    // one.
    SetMorvaleLibraryPath(GetModuleDirectory() + u"SDK/Morvale.dll");
  }
  void TearDown() override { helper_->SetKernel(nullptr); }

  // Fetched while the fixture is constructed, so before SetUp sets the library path. The fixture
  // does not own the helper, and TearDown clears nothing in it but the kernel.
  CEmuleDownloadHelper* helper_ = CEmuleDownloadHelper::GetInstance();
};

// Guards against a link read wrongly (a hash or size taken from the wrong
// field) and against a refusal that still hands out an object.
TEST_F(EmuleDownloadHelperTest, ParsesEd2kFileLinksAndRefusesAnythingElse) {
  // Refused rows carry a null name and size 0, which are never read because the loop moves on
  // after checking the refusal.
  struct Row {
    const char* label;
    std::u16string link;
    HRESULT expected;
    const char16_t* name;
    uint64_t size;
  };
  std::u16string wrapped;
  ASSERT_TRUE(tessary::MakeCorvanePrivateUrl(u"ed2k://|file|a%20b.iso|4096|000102030405060708090A0B0C0D0E0F|/",
                                             wrapped));
  // The refused rows mostly spoil a single field of a good link, so a failure points at one check.
  // 18446744073709551616 is 2^64, one more than a uint64_t holds, and the short hash has 31 digits
  // instead of 32. In the accepted rows %20 must come back as a space.
  const Row rows[] = {
      {"a file link", u"ed2k://|file|a%20b.iso|4096|000102030405060708090A0B0C0D0E0F|/", S_OK, u"a b.iso", 4096},
      {"the same link wrapped", wrapped, S_OK, u"a b.iso", 4096},
      {"lower-case hex and more fields", u"ed2k://|file|x.bin|7|000102030405060708090a0b0c0d0e0f|h=ABC|/", S_OK,
       u"x.bin", 7},
      {"no name", u"ed2k://|file||4096|000102030405060708090A0B0C0D0E0F|/", E_FAIL, nullptr, 0},
      {"a hash one digit short", u"ed2k://|file|a.iso|4096|000102030405060708090A0B0C0D0E0|/", E_FAIL, nullptr, 0},
      {"a hash with a non-hex digit", u"ed2k://|file|a.iso|4096|000102030405060708090A0B0C0D0E0G|/", E_FAIL, nullptr,
       0},
      {"a size that overflows", u"ed2k://|file|a.iso|18446744073709551616|000102030405060708090A0B0C0D0E0F|/", E_FAIL,
       nullptr, 0},
      {"a size with a letter", u"ed2k://|file|a.iso|40k6|000102030405060708090A0B0C0D0E0F|/", E_FAIL, nullptr, 0},
      {"empty fields", u"ed2k://|file||||/", E_FAIL, nullptr, 0},
      {"a server link", u"ed2k://|server|1.2.3.4|4661|/", E_FAIL, nullptr, 0},
      {"not a link", u"magnet:?xt=urn:btih:00", E_FAIL, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    BstrHolder link(std::u16string_view(row.link));
    ComPtr<IEd2kUrlInfo> info;
    EXPECT_EQ(helper_->ParseEd2kUrl(link.Get(), info.Out()), row.expected);
    if (row.expected != S_OK) {
      EXPECT_FALSE(info);
      continue;
    }
    ASSERT_TRUE(info);
    BstrHolder name;
    ULONGLONG size = 0;
    BYTE hash[16] = {};
    ASSERT_EQ(info->GetFileName(name.Out()), S_OK);
    ASSERT_EQ(info->GetFileSize(&size), S_OK);
    ASSERT_EQ(info->GetFileHash(hash), S_OK);
    // The holder's text is copied into a string so that characters are compared, not pointers.
    EXPECT_EQ(std::u16string(name.Get()), row.name);
    EXPECT_EQ(size, row.size);
    // The link's hash counts up from 00 to 0F, so byte i must equal i. A swapped digit pair, a
    // shifted start or a reversed order would show, and both letter cases must give the same
    // bytes.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(hash[i], i);
  }
  BstrHolder link(u"ed2k://|file|a.iso|4096|000102030405060708090A0B0C0D0E0F|/");
  EXPECT_EQ(helper_->ParseEd2kUrl(nullptr, nullptr), E_INVALIDARG);
  ComPtr<IEd2kUrlInfo> info;
  ASSERT_EQ(helper_->ParseEd2kUrl(link.Get(), info.Out()), S_OK);
  // A borrowed copy of the pointer, while info keeps the reference. The out parameter must be
  // empty on entry, since overwriting a held pointer would lose its reference.
  IEd2kUrlInfo* filled = info.Get();
  EXPECT_EQ(helper_->ParseEd2kUrl(link.Get(), &filled), E_INVALIDARG);
  BSTR server = nullptr;
  // 7 is an arbitrary mark that shows the unimplemented call leaves the port untouched.
  USHORT port = 7;
  EXPECT_EQ(helper_->ParseEd2kServerUrl(link.Get(), &server, &port), E_NOTIMPL);
  EXPECT_EQ(port, 7);
}

// Guards against an importer made for a file that is no unfinished
// download (the Emule configuration file among them).
TEST_F(EmuleDownloadHelperTest, MakesImportersOnlyForTemporaryDataFiles) {
  struct Row {
    const char16_t* path;
    HRESULT expected;
    const char16_t* dataFile;  // of the importer made
  };
  // A .cfg ending counts only on top of a temporary ending: x.emule.qznq.cfg loses both and gives
  // /d/x, while x.cfg is refused. The upper-case .CFG row shows that this ending is matched
  // without regard to case.
  const Row rows[] = {
      {u"/d/x.emule.qznq", S_OK, u"/d/x"},
      {u"/d/X.EMULE.NQ", S_OK, nullptr},  // accepted, but names no data file: letter case counts there
      {u"/d/x.emule.qznq.cfg", S_OK, u"/d/x"},
      {u"/d/x.emule.nq.CFG", S_OK, u"/d/x"},
      {u"/d/x.cfg", E_INVALIDARG, nullptr},
      {u"/d/x", E_INVALIDARG, nullptr},
      {u"/d/x.qzemule.cfg", E_INVALIDARG, nullptr},
      {u"/d/x.txt", E_INVALIDARG, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Utf16ToUtf8(row.path));
    BstrHolder path(row.path);
    ComPtr<IEmuleTaskImporter> importer;
    EXPECT_EQ(helper_->CreateTaskImporter(path.Get(), nullptr, importer.Out()), row.expected);
    EXPECT_EQ(static_cast<bool>(importer), row.expected == S_OK);
    if (!importer) continue;
    ComPtr<IEmuleTaskImporterResult> result;
    ASSERT_EQ(importer->GetResult(result.Out()), S_OK);
    BstrHolder dataFile;
    ASSERT_EQ(result->GetDataFile(dataFile.Out()), S_OK);
    // A null dataFile in an accepted row means the result must hold a null string, while the call
    // itself still succeeds.
    if (row.dataFile == nullptr) {
      EXPECT_TRUE(dataFile.IsNull());
    } else {
      EXPECT_EQ(std::u16string(dataFile.Get()), row.dataFile);
    }
  }
  EXPECT_EQ(helper_->CreateTaskImporter(nullptr, nullptr, nullptr), E_INVALIDARG);
}

// Each stored path is read back through the getter, so the trimming is checked as a caller sees
// it. Trailing separators shrink to one, but a path of nothing else becomes empty, not "/".
TEST_F(EmuleDownloadHelperTest, KeepsTheConfigurationFolderWithOneSeparator) {
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"/etc/emule", u"/etc/emule/"}, {u"/etc/emule///", u"/etc/emule/"}, {u"///", u""}};
  for (const auto& [given, stored] : rows) {
    BstrHolder path(given);
    ASSERT_EQ(helper_->SetConfigurationFilePath(path.Get()), S_OK);
    BstrHolder read;
    ASSERT_EQ(helper_->GetConfigurationFilePath(read.Out()), S_OK);
    // SysStringLen gives 0 for a null BSTR, so passing the length lets the empty row compare
    // without searching for a terminator.
    EXPECT_EQ(std::u16string(read.Get(), SysStringLen(read.Get())), stored);
  }
  EXPECT_EQ(helper_->SetConfigurationFilePath(nullptr), E_INVALIDARG);
}

// Every option call is announced, also one that changes nothing; without a
// kernel the value is kept and nothing is announced.
TEST_F(EmuleDownloadHelperTest, AnnouncesEveryOptionCallToTheKernelsListeners) {
  EXPECT_EQ(helper_->GetSecureIdentFlags(nullptr), E_INVALIDARG);
  // Read before this test sets anything, so the helper must still hold its initial flags and
  // nickname here.
  ULONG flags = 0;
  ASSERT_EQ(helper_->GetSecureIdentFlags(&flags), S_OK);
  EXPECT_EQ(flags, 1u);
  BstrHolder nick;
  ASSERT_EQ(helper_->GetNickName(nick.Out()), S_OK);
  EXPECT_TRUE(nick.IsNull());
  ASSERT_EQ(helper_->SetKadPort(4672), S_OK);  // no kernel yet: kept, not announced

  RecordingSink sink;  // outlives the kernel, which tells it of its end
  ComPtr<KernelObject> kernel = NewKernel();
  ASSERT_EQ(kernel->AttachEvent(static_cast<ITessaryEvent*>(&sink)), S_OK);
  // The sink is attached first, so it can hear the very first option call made with a kernel.
  helper_->SetKernel(kernel.Get());
  BstrHolder name(u"mule");
  ASSERT_EQ(helper_->SetCryptMode(2), S_OK);
  ASSERT_EQ(helper_->EnableCompression(TRUE), S_OK);
  ASSERT_EQ(helper_->SetSecureIdentFlags(3), S_OK);
  ASSERT_EQ(helper_->EnableKad(TRUE), S_OK);
  ASSERT_EQ(helper_->EnableEd2kServer(TRUE), S_OK);
  ASSERT_EQ(helper_->EnableAich(FALSE), S_OK);
  // The port already has this value from the call made without a kernel, yet it must be announced
  // again.
  ASSERT_EQ(helper_->SetKadPort(4672), S_OK);
  ASSERT_EQ(helper_->SetNickName(name.Get()), S_OK);
  ASSERT_EQ(helper_->ConnectServer(), S_OK);
  const std::vector<LONG> expected = {302, 303, 304, 305, 306, 307, 308, 309, 310};
  // Nine calls give nine ids in call order. Comparing the whole list catches a missing, doubled or
  // reordered announcement, and the earlier port call would show as an extra entry at the front.
  EXPECT_EQ(sink.propertyIds, expected);

  ULONG mode = 0;
  USHORT port = 0;
  ASSERT_EQ(helper_->GetCryptMode(&mode), S_OK);
  ASSERT_EQ(helper_->GetKadPort(&port), S_OK);
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(port, 4672);
  EXPECT_EQ(helper_->IsCompressionEnabled(), S_OK);
  EXPECT_EQ(helper_->IsKadEnabled(), S_OK);
  EXPECT_EQ(helper_->IsEd2kServerEnabled(), S_OK);
  // S_FALSE is a success code, so SUCCEEDED cannot tell an option that is off from one that is on;
  // compare the exact value.
  EXPECT_EQ(helper_->IsAichEnabled(), S_FALSE);
  BstrHolder read;
  ASSERT_EQ(helper_->GetNickName(read.Out()), S_OK);
  EXPECT_EQ(std::u16string(read.Get()), u"mule");
  EXPECT_NE(read.Get(), name.Get());  // a copy
  EXPECT_EQ(helper_->SetNickName(nullptr), E_INVALIDARG);
}

using CreditCallback = RecordingCompletion<IEmuleDownloadHelperImportUserCreditCallback, IEmuleDownloadHelper>;

// The import accepts the request at once and reports its failure later through the callback, which
// gets the caller's cookie back.
TEST_F(EmuleDownloadHelperTest, ACreditImportAnswersOnceWithAFailure) {
  CreditCallback callback;
  BstrHolder file(u"/d/clients.met");
  // Refused on the spot, so cookie 1 must never reach the callback; the list checked below holds 9
  // alone.
  EXPECT_EQ(helper_->ImportUserCreditAsync(nullptr, &callback, 1), E_INVALIDARG);
  ASSERT_EQ(helper_->ImportUserCreditAsync(file.Get(), &callback, 9), S_OK);
  EXPECT_TRUE(callback.results.empty());  // only once the engine's queue reached it
  ASSERT_TRUE(PumpUntil([&] { return !callback.results.empty(); }));
  // Pumping stops at the first answer. Draining what is left gives a wrong second answer the
  // chance to appear before the lists are compared.
  Drain();
  EXPECT_EQ(callback.results, std::vector<HRESULT>{E_FAIL});
  EXPECT_EQ(callback.cookies, std::vector<ULONG>{9});
  // The callback lives on the stack, so a reference still held here would dangle once the test
  // returns.
  EXPECT_EQ(callback.references, 0u);
  // A null callback is allowed. The drain then runs the queued work while the fixture is still
  // alive.
  EXPECT_EQ(helper_->ImportUserCreditAsync(file.Get(), nullptr, 1), S_OK);
  Drain();
}

}  // namespace
}  // namespace tessary::test
