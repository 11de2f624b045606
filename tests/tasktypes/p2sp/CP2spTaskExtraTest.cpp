// The P2sp full object against a real task database: what its options
// store, announce and hand to the engine.

#include "tasktypes/p2sp/CP2spTaskExtra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/text/Utf8.h"
#include "task/TaskStatus.h"
#include "tessary/ResultCodes.h"
#include "tests/tasktypes/p2sp/P2spExtraWorld.h"

namespace tessary::test {
namespace {

using QzTessary::CP2spTaskExtra;

// Owns a BSTR for as long as the object lives, so a setter can be lent `value` without the test
// having to free it.
struct BstrText {
  explicit BstrText(const char16_t* text) : value(SysAllocString(text)) {}
  ~BstrText() { SysFreeString(value); }
  BSTR value;
};

// Takes over a BSTR that a getter handed out: copies it by its stored length, so embedded zeros
// survive, then frees it. The caller's pointer dangles afterwards and must not be used or freed
// again.
std::u16string Take(BSTR text) {
  std::u16string value(text, SysStringLen(text));
  SysFreeString(text);
  return value;
}

using CP2spTaskExtraTest = P2spExtraWorld;

// One stored option: the setter with a new value, the property it
// announces, and a query that reads what was written.
struct OptionCase {
  const char* label;
  std::function<HRESULT(CP2spTaskExtra&)> set;
  // The number the event listener is expected to record, once, for this change.
  ULONG property;
  std::string query;
  // What `query` gives as text; numbers are compared in their decimal form.
  std::string written;
  int64_t rowWrites = 1;  // the query info writes TaskBase and P2spTask
};

const BYTE kHash[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// One row per stored option, in ascending order of property number. The unstored-task test
// compares the announcements with a fixed list in that same order, so a new row has to be added
// there too. The cookie and header rows check only the first four bytes of the column, because the
// plain text must not be found there.
std::vector<OptionCase> OptionCases() {
  // Static because the lambdas use these strings without capturing them and run after this
  // function has returned. The words after "secret-" are searched for in the database file later,
  // so they have to change in both places.
  static BstrText url(u"http://ref.example/"), cookie(u"sid=secret-cookie"), header(u"X-Token: secret-header");
  return {
      {"retry strategy", [](CP2spTaskExtra& e) { return e.SetOriginResourceRetryStrategy(3, 40); }, 0,
       "SELECT OriginResourceRetryTimes || ',' || OriginResourceRetryInterval FROM P2spTask", "3,40"},
      {"usage strategy", [](CP2spTaskExtra& e) { return e.SetResourceUsageStrategy(6); }, 1,
       "SELECT ResourceUsageStrategy FROM P2spTask", "6"},
      {"report strategy", [](CP2spTaskExtra& e) { return e.SetResourceReportStrategy(2); }, 2,
       "SELECT ResourceReportStrategy FROM P2spTask", "2"},
      {"query info", [](CP2spTaskExtra& e) { return e.SetResourceQueryInfo(kHash, 12345); }, 3,
       "SELECT hex(b.ResourceQueryCid) || ',' || p.ResourceQuerySize FROM TaskBase b, P2spTask p",
       "0102030405060708090A0B0C0D0E0F1011121314,12345", 2},
      {"statistics url", [](CP2spTaskExtra& e) { return e.SetStatisticsReferenceUrl(url.value, 936); }, 4,
       "SELECT StatisticsReferenceUrlCodePage || ',' || StatisticsReferenceUrl FROM TaskBase", "936,http://ref.example/"},
      {"thread count", [](CP2spTaskExtra& e) { return e.SetOriginResourceThreadCount(9); }, 5,
       "SELECT OriginResourceThreadCount FROM P2spTask", "9"},
      {"cookie", [](CP2spTaskExtra& e) { return e.SetCookie(cookie.value); }, 6,
       "SELECT substr(Cookie, 1, 4) FROM P2spTask", "TDP:"},
      {"speed limit", [](CP2spTaskExtra& e) { return e.SetDownloadSpeedLimit(4096); }, 9,
       "SELECT DownloadSpeedLimit FROM P2spTask", "4096"},
      {"request header", [](CP2spTaskExtra& e) { return e.SetOriginRequestHeader(header.value); }, 10,
       "SELECT substr(CAST(HttpRequestHeader AS BLOB), 1, 4) = CAST(X'5444503A' AS BLOB) FROM P2spTask", "1"},
  };
}

// Guards against: a change not written or not announced, an unchanged value
// written or announced again, a secret written in the clear.
TEST_F(CP2spTaskExtraTest, AStoredTaskWritesAndAnnouncesEachChangeOnce) {
  // All rows run on the same object, which works because each one sets a different option.
  for (const OptionCase& c : OptionCases()) {
    SCOPED_TRACE(c.label);
    events_->properties.clear();
    // The write counter keeps running across rows, so only its growth is compared: 1 for most
    // options, 2 for the query info.
    const int64_t before = Writes();
    ASSERT_EQ(c.set(*extra_), S_OK);
    EXPECT_EQ(Writes(), before + c.rowWrites);
    EXPECT_EQ(Query(c.query), c.written);
    EXPECT_EQ(events_->properties, std::vector<ULONG>{c.property});
    // Only the address matters here: going through void* compares the pointer as it is, without
    // any base-class adjustment.
    EXPECT_EQ(events_->tasks, std::vector<IP2spTask*>{static_cast<IP2spTask*>(static_cast<void*>(main_->TaskInterface()))});
    events_->tasks.clear();

    // `properties` still holds the first announcement, so a size of 1 below means that the
    // repeated call added none.
    ASSERT_EQ(c.set(*extra_), S_OK);  // the same value again
    EXPECT_EQ(Writes(), before + c.rowWrites);
    EXPECT_EQ(events_->properties.size(), 1u);
  }
  // Reads the raw database file, so a secret is found wherever it lies and not just in its own
  // column.
  std::ifstream in(file_.Path(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  for (const char16_t* secret : {u"secret-cookie", u"secret-header"}) {
    const std::u16string text(secret);
    // Looks for the UTF-16 bytes as they lie in memory, two per character; the next check looks
    // for the UTF-8 form. Either encoding would expose the secret.
    EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)), std::string::npos);
    EXPECT_EQ(bytes.find(platform::Utf16ToUtf8(text)), std::string::npos);
  }
}

// A pre-download task is not stored: changes are announced, not written;
// the user agent is written for it all the same, and never announced.
TEST_F(CP2spTaskExtraTest, AnUnstoredTaskAnnouncesWithoutWriting) {
  extra_->SetPreDownloadFlag(true);
  for (const OptionCase& c : OptionCases()) ASSERT_EQ(c.set(*extra_), S_OK) << c.label;
  EXPECT_EQ(Writes(), 0);
  // 7 and 8 are absent because they belong to the two request options, which are not among the
  // rows.
  EXPECT_EQ(events_->properties, (std::vector<ULONG>{0, 1, 2, 3, 4, 5, 6, 9, 10}));

  BstrText agent(u"agent/2.0");
  ASSERT_EQ(extra_->SetUserAgent(agent.value), S_OK);
  EXPECT_EQ(Query("SELECT UserAgent FROM P2spTask"), "agent/2.0");
  EXPECT_EQ(events_->properties.size(), 9u);
  BSTR read = nullptr;
  ASSERT_EQ(extra_->GetUserAgent(&read), S_OK);
  EXPECT_EQ(Take(read), u"agent/2.0");
}

// The two request options live in memory only.
TEST_F(CP2spTaskExtraTest, RequestOptionsAreAnnouncedButNeverStored) {
  EXPECT_EQ(extra_->IsReferenceExcludedFromRequest(), S_FALSE);
  ASSERT_EQ(extra_->ExcludeReferenceFromRequest(TRUE), S_OK);
  ASSERT_EQ(extra_->SetIssueHub(TRUE), S_OK);
  // The repeat changes nothing, so 8 appears only once in the list below.
  ASSERT_EQ(extra_->SetIssueHub(TRUE), S_OK);
  EXPECT_EQ(extra_->IsReferenceExcludedFromRequest(), S_OK);
  EXPECT_EQ(extra_->IsIssueHub(), S_OK);
  EXPECT_EQ(events_->properties, (std::vector<ULONG>{7, 8}));
  EXPECT_EQ(Writes(), 0);
  ASSERT_EQ(extra_->SetIssueHub(FALSE), S_OK);
  EXPECT_EQ(extra_->IsIssueHub(), S_FALSE);
}

// Round trip through the object's own getters, followed by the arguments they refuse.
TEST_F(CP2spTaskExtraTest, GettersHandBackWhatWasSet) {
  BstrText cookie(u"c=1"), header(u"H: v");
  ASSERT_EQ(extra_->SetCookie(cookie.value), S_OK);
  ASSERT_EQ(extra_->SetOriginRequestHeader(header.value), S_OK);
  ASSERT_EQ(extra_->SetResourceQueryInfo(kHash, 99), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(extra_->GetCookie(&text), S_OK);
  EXPECT_EQ(Take(text), u"c=1");
  // Take() freed the string but left the old address here. The out pointer has to be null again,
  // as the refusal of `filled` below shows for GetCookie.
  text = nullptr;
  ASSERT_EQ(extra_->GetOriginRequestHeader(&text), S_OK);
  EXPECT_EQ(Take(text), u"H: v");
  BYTE hash[20] = {};
  ULONGLONG size = 0;
  ASSERT_EQ(extra_->GetResourceQueryInfo(hash, &size), S_OK);
  EXPECT_EQ(std::memcmp(hash, kHash, 20), 0);
  EXPECT_EQ(size, 99u);
  // A null header counts as "", so it changes the value back.
  ASSERT_EQ(extra_->SetOriginRequestHeader(nullptr), S_OK);
  text = nullptr;
  ASSERT_EQ(extra_->GetOriginRequestHeader(&text), S_OK);
  EXPECT_EQ(Take(text), u"");

  BSTR filled = SysAllocString(u"x");
  EXPECT_EQ(extra_->GetCookie(&filled), E_INVALIDARG);  // must point to null
  SysFreeString(filled);
  EXPECT_EQ(extra_->SetCookie(nullptr), E_INVALIDARG);
  EXPECT_EQ(extra_->SetResourceQueryInfo(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(extra_->GetOriginResourceRetryStrategy(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(extra_->RequeryResourceInfo(), KRN_E_INVALID_STATE);
  // `hash` is passed twice merely to supply non-null buffers; its content plays no part.
  EXPECT_EQ(extra_->GetResourceHubInfo(hash, hash, &size), E_NOTIMPL);
}

// The usage strategy as the engine's channel mask.
TEST_F(CP2spTaskExtraTest, UsageStrategyBecomesAChannelMask) {
  // The strategy is a bit mask in which 2 is the P2s channel and 4 the P2p channel, and 0 means
  // all. A channel the driver has disabled loses its bit: 0 becomes 0xFFFFFFFF without 2 and 4,
  // which is 4294967289, and 6 without 4 is 2. Strategy 2 with P2s off leaves no channel, so the
  // call fails and the engine hears nothing.
  struct Case {
    const char* label;
    ULONG strategy;
    BOOL p2s, p2p;
    HRESULT result;
    std::vector<std::string> calls;
  } cases[] = {
      {"all, both common channels off", 0, FALSE, FALSE, S_OK, {"77 taskstrategy 4294967289"}},
      {"origin only is sent as it is", 1, FALSE, FALSE, S_OK, {"77 taskstrategy 1"}},
      {"only the disabled channel", 2, FALSE, TRUE, E_FAIL, {}},
      {"the P2p bit dropped", 6, TRUE, FALSE, S_OK, {"77 taskstrategy 2"}},
  };
  main_->SetEngineTaskId(kEngineTaskId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An unchanged value would be ignored, so another one goes in first: 99 before a 0, otherwise
    // 0. Whatever that sends is cleared before the real call.
    extra_->SetResourceUsageStrategy(c.strategy == 0 ? 99 : 0);  // a different value first
    engine_.calls.clear();
    driver_.p2sEnabled = c.p2s;
    driver_.p2pEnabled = c.p2p;
    EXPECT_EQ(extra_->SetResourceUsageStrategy(c.strategy), c.result);
    EXPECT_EQ(engine_.calls, c.calls);
  }
  // The row keeps the strategy as requested, 6, although the engine was sent the reduced mask 2.
  EXPECT_EQ(Query("SELECT ResourceUsageStrategy FROM P2spTask"), "6");
}

// Options set before an engine task exists are held back and sent when its creation is reported,
// the strategy before the connection count. Later changes go straight to the engine.
TEST_F(CP2spTaskExtraTest, ANewEngineTaskGetsStrategyAndConnectionCount) {
  ASSERT_EQ(extra_->SetResourceUsageStrategy(1), S_OK);
  ASSERT_EQ(extra_->SetOriginResourceThreadCount(8), S_OK);
  EXPECT_TRUE(engine_.calls.empty());  // no engine task yet
  main_->SetEngineTaskId(kEngineTaskId);
  extra_->OnEngineTaskCreated();
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"77 taskstrategy 1", "77 connectcount 8"}));
  ASSERT_EQ(extra_->SetOriginResourceThreadCount(3), S_OK);
  EXPECT_EQ(engine_.calls.back(), "77 connectcount 3");
}

// The list names the files on disk at the moment: none before creation, the temporary file and its
// .cfg while started, the final file after success.
TEST_F(CP2spTaskExtraTest, DownloadFileListFollowsTheFileAndTheStatus) {
  main_->data.Name = u"a.bin";
  BSTR* names = nullptr;
  ULONG count = 0;
  EXPECT_EQ(extra_->GetDownloadFileList(&names, &count), S_FALSE);  // no file created yet
  EXPECT_EQ(names, nullptr);

  main_->data.Flags |= QzTessary::TaskMainData::kFileCreated;
  basic_->SetStatus(QzTessary::TS_Started);
  ASSERT_EQ(extra_->GetDownloadFileList(&names, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(names[0]), u"a.bin.qznq");
  EXPECT_EQ(std::u16string(names[1]), u"a.bin.qznq.cfg");
  EXPECT_EQ(extra_->FreeDownloadFileList(names, count), S_OK);

  basic_->SetStatus(QzTessary::TS_Succeeded);
  // FreeDownloadFileList gets the pointer by value and cannot clear it, so the test does that
  // before asking again.
  names = nullptr;
  ASSERT_EQ(extra_->GetDownloadFileList(&names, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(names[0]), u"a.bin");
  EXPECT_EQ(extra_->FreeDownloadFileList(names, count), S_OK);
}

// The second argument of IsPropertyVerify picks the bit: with bits 0 and 2 set, properties 0 and 2
// answer S_OK and 1 answers S_FALSE.
TEST_F(CP2spTaskExtraTest, PropertyVerifiedBitsAnswerIsPropertyVerify) {
  EXPECT_EQ(extra_->IsPropertyVerify(0, 0), S_FALSE);
  extra_->SetPendingBit(0, TRUE);
  extra_->SetPendingBit(2, TRUE);
  EXPECT_EQ(extra_->IsPropertyVerify(5, 0), S_OK);  // the file index is ignored
  EXPECT_EQ(extra_->IsPropertyVerify(0, 1), S_FALSE);
  EXPECT_EQ(extra_->IsPropertyVerify(0, 2), S_OK);
  extra_->SetPendingBit(0, FALSE);
  // Bit 0 is cleared again, so what remains is bit 2 alone.
  EXPECT_EQ(extra_->GetPropertyVerified(), CP2spTaskExtra::kVerifiedFileSize);
}

// Going from the second interface back to the first must give the very pointer the object started
// with.
TEST_F(CP2spTaskExtraTest, AnswersBothInterfacesAsOneObject) {
  platform::ComPtr<IP2spTaskExtra2> second;
  ASSERT_EQ(extra_->QueryInterface(IID_IP2spTaskExtra2, second.OutVoid()), S_OK);
  void* first = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_IP2spTaskExtra, &first), S_OK);
  EXPECT_EQ(first, static_cast<IP2spTaskExtra*>(extra_.Get()));
  // The raw pointer holds a reference of its own from QueryInterface, which no ComPtr releases.
  static_cast<IP2spTaskExtra*>(first)->Release();
}

}  // namespace
}  // namespace tessary::test
