// The settings slots: each fires OnPropertyChanged only on change and is
// recorded for the replay as its row says; events attach per interface.

#include "tessary/ResultCodes.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Exercises the settings slots on kernels that are never started, watching three things: the
// returned code, the events that reach an attached sink, and the list of changed property ids the
// kernel keeps for its replay. The tests build on the values a new kernel holds, since setting
// such a value again counts as no change. The remaining tests cover argument checks, fixed
// answers, attaching of sinks, the block handed to the engine, and requests that fail because no
// engine runs.
class SettingsTest : public testing::Test {
 protected:
  SettingsTest() : kernel_(NewKernel()) {
    EXPECT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_)), S_OK);
  }

  bool Recorded(uint32_t id) const {
    const auto& ids = kernel_->GetChangedPropertyIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  // Must stay above kernel_: the kernel is destroyed first and can still reach the sink while it
  // goes.
  RecordingSink sink_;
  platform::ComPtr<KernelObject> kernel_;
};

struct SetterCase {
  const char* label;
  LONG id;
  bool recordedWithoutChange;  // "on every set" rather than "only when changed"
  // Sets the value a new kernel holds, then a first and a second value.
  std::function<HRESULT(ITessary*)> setInitial, setFirst, setSecond;
};

TEST_F(SettingsTest, EverySetterFiresOnlyOnChangeAndRecordsAsSpecified) {
  // The lambdas in the table capture these holders by reference, so they have to live until the
  // loop is done.
  platform::BstrHolder empty(u""), v1(u"1.2.3"), v2(u"1.2.4"), p1(u"partner"), p2(u"other"), j1(u"key"),
      j2(u"key2"), name(u"user"), id1(u"42"), id2(u"43");
  const SetterCase cases[] = {
      {"product version", TPI_ProductVersion, true, [&](ITessary* k) { return k->SetProductVersion(empty.Get()); },
       [&](ITessary* k) { return k->SetProductVersion(v1.Get()); },
       [&](ITessary* k) { return k->SetProductVersion(v2.Get()); }},
      {"product flag", TPI_ProductFlag, true, [](ITessary* k) { return k->SetProductFlag(0); },
       [](ITessary* k) { return k->SetProductFlag(5); }, [](ITessary* k) { return k->SetProductFlag(6); }},
      {"partner id", TPI_PartnerId, true, [&](ITessary* k) { return k->SetPartnerId(empty.Get()); },
       [&](ITessary* k) { return k->SetPartnerId(p1.Get()); },
       [&](ITessary* k) { return k->SetPartnerId(p2.Get()); }},
      {"listen port", TPI_ListenPort, true, [](ITessary* k) { return k->SetListenPort(0, 0); },
       [](ITessary* k) { return k->SetListenPort(6881, 6882); },
       [](ITessary* k) { return k->SetListenPort(6881, 6883); }},
      {"half-open limit", TPI_HalfOpenConnectionLimit, false,
       [](ITessary* k) { return k->SetHalfOpenConnectionLimit(0); },
       [](ITessary* k) { return k->SetHalfOpenConnectionLimit(9); },
       [](ITessary* k) { return k->SetHalfOpenConnectionLimit(10); }},
      {"connection limit", TPI_ConnectionLimit, false, [](ITessary* k) { return k->SetConnectionLimit(0); },
       [](ITessary* k) { return k->SetConnectionLimit(90); }, [](ITessary* k) { return k->SetConnectionLimit(91); }},
      {"user info", TPI_UserInfo, true,
       [&](ITessary* k) { return k->SetUserInfo(empty.Get(), empty.Get(), empty.Get(), empty.Get()); },
       [&](ITessary* k) { return k->SetUserInfo(name.Get(), nullptr, id1.Get(), nullptr); },
       [&](ITessary* k) { return k->SetUserInfo(name.Get(), nullptr, id2.Get(), nullptr); }},
      {"common p2s", TPI_CommonP2sChannel, false, [](ITessary* k) { return k->EnableCommonP2sChannel(TRUE); },
       [](ITessary* k) { return k->EnableCommonP2sChannel(FALSE); },
       [](ITessary* k) { return k->EnableCommonP2sChannel(TRUE); }},
      {"common p2p", TPI_CommonP2pChannel, false, [](ITessary* k) { return k->EnableCommonP2pChannel(TRUE); },
       [](ITessary* k) { return k->EnableCommonP2pChannel(FALSE); },
       [](ITessary* k) { return k->EnableCommonP2pChannel(TRUE); }},
      {"jump key", TPI_JumpKey, true, [](ITessary* k) { return k->SetJumpKey(nullptr); },
       [&](ITessary* k) { return k->SetJumpKey(j1.Get()); }, [&](ITessary* k) { return k->SetJumpKey(j2.Get()); }},
  };
  // Each case needs its own kernel, because recorded ids accumulate and the first step relies on
  // untouched settings.
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingSink sink;  // outlives the kernel that holds it
    auto kernel = NewKernel();
    ASSERT_EQ(kernel->AttachEvent(static_cast<ITessaryEvent*>(&sink)), S_OK);
    // Events carry the id as LONG while the kernel records it as uint32_t, hence the cast.
    const std::vector<uint32_t> recorded{static_cast<uint32_t>(c.id)};

    // Tests for success rather than S_OK because a setter may answer S_FALSE when nothing changes,
    // as EnableCommonP2sChannel(TRUE) does on a new kernel.
    ASSERT_TRUE(SUCCEEDED(c.setInitial(kernel.Get())));
    EXPECT_TRUE(sink.propertyIds.empty());
    // Here the two kinds of setter part: SetProductFlag(0) already records its id, while
    // SetConnectionLimit(0) leaves the list empty.
    EXPECT_EQ(kernel->GetChangedPropertyIds(), c.recordedWithoutChange ? recorded : std::vector<uint32_t>{});

    ASSERT_TRUE(SUCCEEDED(c.setFirst(kernel.Get())));
    EXPECT_EQ(sink.propertyIds, std::vector<LONG>{c.id});
    EXPECT_EQ(kernel->GetChangedPropertyIds(), recorded);
    c.setFirst(kernel.Get());
    EXPECT_EQ(sink.propertyIds.size(), 1u) << "the same value again";
    c.setSecond(kernel.Get());
    // Events and records count differently: two real changes give two events, but the id is still
    // listed once.
    EXPECT_EQ(sink.propertyIds, (std::vector<LONG>{c.id, c.id})) << "another value";
    EXPECT_EQ(kernel->GetChangedPropertyIds(), recorded) << "each id once";
  }
}

TEST_F(SettingsTest, StoredValuesWithoutAChangeRecordOnlyTheEverySetIds) {
  platform::BstrHolder empty(u"");
  EXPECT_EQ(kernel_->SetProductVersion(empty.Get()), S_OK);  // null equals empty
  EXPECT_EQ(kernel_->SetConnectionLimit(0), S_OK);
  EXPECT_EQ(kernel_->EnableCommonP2sChannel(TRUE), S_FALSE);
  EXPECT_EQ(kernel_->SetListenPort(0, 0), S_OK);
  EXPECT_TRUE(sink_.propertyIds.empty());
  // Of the four calls, the connection limit and the channel are missing because they record only
  // on change. The other two appear in the order they were set.
  EXPECT_EQ(kernel_->GetChangedPropertyIds(), (std::vector<uint32_t>{TPI_ProductVersion, TPI_ListenPort}));
}

TEST_F(SettingsTest, GettersCheckTheirOutPointers) {
  BSTR text = SysAllocString(u"x");
  EXPECT_EQ(kernel_->GetProductVersion(nullptr), E_INVALIDARG);
  // An out pointer that already holds a string is refused, not overwritten, so the caller cannot
  // lose a string it still owns.
  EXPECT_EQ(kernel_->GetProductVersion(&text), E_INVALIDARG);  // not null on entry
  EXPECT_EQ(kernel_->GetJumpKey(&text), E_INVALIDARG);
  BSTR id = nullptr;
  EXPECT_EQ(kernel_->GetUserInfo(&text, &id), E_INVALIDARG);
  // The refused calls left the string alone, so the test still owns it and frees it once.
  SysFreeString(text);
  EXPECT_EQ(kernel_->GetConnectionLimit(nullptr), E_INVALIDARG);
  USHORT port = 0;
  EXPECT_EQ(kernel_->GetListenPort(&port, nullptr), E_INVALIDARG);
  // Null is refused here although an empty string is accepted; SetJumpKey differs and takes null
  // as its initial value.
  EXPECT_EQ(kernel_->SetProductVersion(nullptr), E_INVALIDARG);
  EXPECT_EQ(kernel_->SetPartnerId(nullptr), E_INVALIDARG);
}

TEST_F(SettingsTest, ListIndexesAndChannelsAreRangeChecked) {
  ULONGLONG a = 0, b = 0, d = 0;
  ULONG c = 0;
  // A negative index is a bad argument, whereas index 0 is well formed and merely finds nothing in
  // an empty list.
  EXPECT_EQ(kernel_->GetItem(-1, &a, &b, &c, &d), E_INVALIDARG);
  EXPECT_EQ(kernel_->GetItem(0, &a, &b, &c, &d), GEN_E_NOT_FOUND);
  int rate = 0;
  ULONGLONG total = 0;
  // The channel is a signed int, so both ends need a check: -1 would slip past a test of the upper
  // bound alone.
  for (int channel : {-1, 7, 1000}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(kernel_->GetTaskTotalDownloadFlowRateInfo(channel, &rate, &total), E_INVALIDARG);
    EXPECT_EQ(kernel_->GetTaskTotalUploadFlowRateInfo(channel, &rate, &total), E_INVALIDARG);
  }
  EXPECT_EQ(kernel_->GetTaskTotalDownloadFlowRateInfo(6, &rate, nullptr), E_INVALIDARG);
  // Kind 3 is refused and kind 2 accepted below, which fixes the upper end of the range.
  EXPECT_EQ(kernel_->GetBandwidth(3, &rate, &total), E_INVALIDARG);
  EXPECT_EQ(kernel_->GetBandwidth(0, nullptr, &total), E_INVALIDARG);
  EXPECT_EQ(kernel_->GetBandwidth(2, &rate, &total), S_OK);
  EXPECT_EQ(total, 0u);
}

TEST_F(SettingsTest, SlotsTheKernelDoesNotFillGiveTheirFixedAnswers) {
  // A junk pointer that is only compared, never followed; it shows that GetHubProxy clears its out
  // parameter even while answering E_NOTIMPL.
  auto* stale = reinterpret_cast<IProxyInfo*>(0x1);
  IProxyInfo* hub = stale;
  int value = -1;
  USHORT first = 7, second = 7;
  // The calls run while the array is being initialized, in the order of the rows, so the loop only
  // compares stored results. Three rows share value, and the check after the loop sees what the
  // last of them left. The rows for download channels 0 and 1 show that a bad argument is reported
  // ahead of E_NOTIMPL.
  const struct {
    const char* label;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"set hub proxy", kernel_->SetHubProxy(nullptr), E_NOTIMPL},
      {"get hub proxy", kernel_->GetHubProxy(&hub), E_NOTIMPL},
      {"reserved 63", kernel_->Reserved63(), E_NOTIMPL},
      {"reserved 80", kernel_->Reserved80(), E_NOTIMPL},
      {"get entry", kernel_->GetEntry(), E_NOTIMPL},
      {"download channel 0", kernel_->SetDownloadChannel(0), E_INVALIDARG},
      {"download channel 1", kernel_->SetDownloadChannel(1), E_NOTIMPL},
      {"saving cdn strategy", kernel_->EnableSavingCdnStrategy(TRUE), E_NOTIMPL},
      {"cache size 0", kernel_->SetCacheSize(0), E_INVALIDARG},
      {"default listen port", kernel_->GetDefaultListenPort(&first, &second), S_FALSE},
      {"historical max speed", kernel_->GetHistoricalMaxDownloadSpeed(&value), E_FAIL},
      {"entry count", kernel_->GetEntryCount(&value), S_OK},
      {"vq process id", kernel_->GetVqProcessId(&value), S_OK},
      {"accelerate disabled", kernel_->IsAccelerateForInvalidOriginDisabled(), S_FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.label;
  EXPECT_EQ(hub, nullptr);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(first, 7);  // nothing written while no default is known
  // The query answers through its result code, S_OK for disabled and S_FALSE for not disabled, so
  // a caller that only tests SUCCEEDED would take both for yes.
  EXPECT_EQ(kernel_->DisableAccelerateForInvalidOrigin(TRUE), S_OK);
  EXPECT_EQ(kernel_->IsAccelerateForInvalidOriginDisabled(), S_OK);
}

TEST_F(SettingsTest, UserInfoDigestCoversTheFirstNBytesAndEmptyTextsForgetTheLogin) {
  platform::BstrHolder name(u"user"), id(u"42"), password(u"a"), empty(u"");
  ASSERT_EQ(kernel_->OnLogin(0), S_OK);
  ASSERT_EQ(kernel_->SetUserInfo(name.Get(), nullptr, id.Get(), password.Get()), S_OK);
  // MD5 of the one byte 'a': the digest covers n bytes of the 2n-byte text.
  const std::vector<uint8_t> expected = {0x0c, 0xc1, 0x75, 0xb9, 0xc0, 0xf1, 0xb6, 0xa8,
                                         0x31, 0xc3, 0x99, 0xe2, 0x69, 0x77, 0x26, 0x61};
  // The text "a" is held as the bytes 61 00; with n = 1 only 61 is hashed. A digest over both
  // bytes would differ and fail here.
  EXPECT_EQ(kernel_->GetPasswordDigest(), expected);
  // Drops the event of the first SetUserInfo, so the next check sees only the one caused by the
  // empty texts.
  sink_.propertyIds.clear();
  ASSERT_EQ(kernel_->SetUserInfo(empty.Get(), empty.Get(), empty.Get(), empty.Get()), S_OK);
  EXPECT_EQ(sink_.propertyIds, std::vector<LONG>{TPI_UserInfo});
  // Both start as null because GetUserInfo refuses pointers that are already set. Empty texts come
  // back as null, which leaves nothing to free.
  BSTR storedName = nullptr, storedId = nullptr;
  ASSERT_EQ(kernel_->GetUserInfo(&storedName, &storedId), S_OK);
  EXPECT_EQ(storedName, nullptr);
  EXPECT_EQ(storedId, nullptr);
  EXPECT_TRUE(kernel_->GetPasswordDigest().empty());
}

TEST_F(SettingsTest, AttachAndDetachFollowTheInterfacesTheSinkAnswers) {
  // Both sinks are passed as ITessaryEvent, yet the outcome depends on what their QueryInterface
  // answers: one matching interface is enough to attach, none gives GEN_E_NO_MATCHING_SINK.
  RecordingSink flowOnly({IID_ITessaryFlowRateEvent});
  RecordingSink none(std::vector<IID>{});
  EXPECT_EQ(kernel_->AttachEvent(nullptr), E_INVALIDARG);
  EXPECT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&flowOnly)), S_OK);
  EXPECT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&flowOnly)), S_OK);
  EXPECT_EQ(flowOnly.References(), 1u);  // one entry for one identity
  EXPECT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&none)), GEN_E_NO_MATCHING_SINK);
  EXPECT_EQ(kernel_->DetachEvent(static_cast<ITessaryEvent*>(&none)), GEN_E_NO_MATCHING_SINK);
  EXPECT_EQ(kernel_->DetachEvent(static_cast<ITessaryEvent*>(&flowOnly)), S_OK);
  // Detaching once drops the only reference, although the sink was attached twice.
  EXPECT_EQ(flowOnly.References(), 0u);
  EXPECT_EQ(kernel_->DetachEvent(static_cast<ITessaryEvent*>(&flowOnly)), S_OK);  // answered, not attached
}

TEST_F(SettingsTest, TheEngineBlockCarriesTheSettings) {
  struct Case {
    const char* label;
    BOOL p2s, p2p;
    const char16_t* version;
    uint32_t flags;
    std::string text;
  };
  // Each channel that is off clears one bit of an all-ones mask: p2s clears 0x2 and p2p clears
  // 0x4, so both off give 0xFFFFFFFF - 6 = 0xFFFFFFF9. The last version has 34 characters and is
  // cut to 29.
  const Case cases[] = {
      {"all on", TRUE, TRUE, u"", 0xFFFFFFFF, ""},
      {"p2s off", FALSE, TRUE, u"7.1", 0xFFFFFFFD, "7.1"},
      {"p2p off", TRUE, FALSE, u"7.1", 0xFFFFFFFB, "7.1"},
      {"both off, long version", FALSE, FALSE, u"0123456789012345678901234567890123", 0xFFFFFFF9,
       "01234567890123456789012345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto kernel = NewKernel();
    kernel->EnableCommonP2sChannel(c.p2s);
    kernel->EnableCommonP2pChannel(c.p2p);
    platform::BstrHolder version(c.version);
    kernel->SetProductVersion(version.Get());
    kernel->SetListenPort(6881, 0);
    QZInitParam block = kernel->MakeEngineInitBlock();
    EXPECT_EQ(block.cbSize, 40u);
    EXPECT_EQ(block.flags, c.flags);
    EXPECT_EQ(block.listenPort, 6881);
    EXPECT_EQ(std::string(block.productVersion), c.text);
    // Index 29 stays a terminator even for the cut version, so the block's text can be read as a C
    // string.
    EXPECT_EQ(block.productVersion[29], '\0');
  }
}

TEST_F(SettingsTest, RequestsThatNeedTheEngineFailAtOnceWithoutAWorker) {
  // Lives on the stack, so the kernel must have dropped its references by the end of the test; the
  // final count of 0 checks that.
  RecordingCallback callback;
  // The slots still answer S_OK: the request was taken, and failed.
  EXPECT_EQ(kernel_->RequestDefaultListenPortAsync(&callback, 5), S_OK);
  EXPECT_EQ(kernel_->RequestHistoricalMaxDownloadSpeedAsync(&callback, 6), S_OK);
  EXPECT_EQ(kernel_->GetFilePlayInfo(u"/tmp/x", &callback, 8), S_OK);
  // Nothing is waited for or pumped before this line, so the failures must have been delivered
  // before the slots returned. The cookies 5, 6 and 8 tie each result to its request.
  EXPECT_EQ(callback.results, (std::vector<HRESULT>{E_FAIL, E_FAIL, E_FAIL}));
  EXPECT_EQ(callback.cookies, (std::vector<ULONG>{5, 6, 8}));
  EXPECT_EQ(callback.References(), 0u);
}

}  // namespace
}  // namespace tessary::test
