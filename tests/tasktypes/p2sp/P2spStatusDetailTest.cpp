// The P2sp status detail: what a new detail answers, and the masks of the
// two status-detail events after engine answers (none when nothing changed).

#include "foundation/event/TaskEvents.h"
#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// Hears both status-detail events; counts no references.
class DetailEventLog final : public ITaskStatusDetailEvent, public IP2spTaskStatusDetailEvent {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_ITaskStatusDetailEvent) {
      *object = static_cast<ITaskStatusDetailEvent*>(this);
    } else if (iid == IID_IP2spTaskStatusDetailEvent) {
      *object = static_cast<IP2spTaskStatusDetailEvent*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnStatusDetailChanged(ITaskStatusDetail*, LONG mask) override {
    detailMasks.push_back(static_cast<uint32_t>(mask));
    return S_OK;
  }
  HRESULT OnStatusDetailChanged(IP2spTaskStatusDetail*, LONG mask) override {
    p2spMasks.push_back(static_cast<uint32_t>(mask));
    return S_OK;
  }
  void Clear() {
    detailMasks.clear();
    p2spMasks.clear();
  }
  std::vector<uint32_t> detailMasks;
  std::vector<uint32_t> p2spMasks;
};

class P2spStatusDetailTest : public P2spTaskFixture {
 protected:
  void SetUp() override {
    P2spTaskFixture::SetUp();
    ASSERT_EQ(taskMgr_.AttachListener(static_cast<ITaskStatusDetailEvent*>(&log_)), S_OK);
  }
  void TearDown() override {
    taskMgr_.GetFirers().ReleaseAllSinks();
    P2spTaskFixture::TearDown();
  }
  DetailEventLog log_;
};

TEST_F(P2spStatusDetailTest, ANewDetailAnswersTheTasksFlagsAndNothingElse) {
  CP2spTask* task = NewTask();
  platform::ComPtr<IP2spTaskStatusDetail> detail = DetailOf(task);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->IsOriginResourceUsed(), S_FALSE);
  EXPECT_EQ(detail->IsOriginResourceSupportRange(), S_OK);  // the task's initial flag word
  EXPECT_EQ(detail->IsCidReceived(), S_FALSE);
  EXPECT_EQ(detail->IsGcidReceived(), S_FALSE);
  ULONG count = 7;
  for (auto get : {&IP2spTaskStatusDetail::GetUsingResourceCount, &IP2spTaskStatusDetail::GetAdditionalResourceCount,
                   &IP2spTaskStatusDetail::GetTotalResourceCount, &IP2spTaskStatusDetail::GetServerResourceCount}) {
    ASSERT_EQ(((*detail).*get)(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(((*detail).*get)(nullptr), E_INVALIDARG);
  }
  platform::ComPtr<IP2spTaskStatusDetail3> third;
  ASSERT_EQ(detail->QueryInterface(IID_IP2spTaskStatusDetail3, third.OutVoid()), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(third->GetOriginFileName(&name), S_OK);
  EXPECT_EQ(name, nullptr);  // null, not an empty text
  // One detail per task: a second request answers the same object.
  EXPECT_EQ(DetailOf(task).Get(), detail.Get());
}

TEST_F(P2spStatusDetailTest, EachAnswerAnnouncesExactlyWhatChanged) {
  CP2spTask* task = NewTask();
  const uint32_t handle = StartInEngine(task);
  task->CTask::GetBasic()->SetStatusField(TS_Started);
  auto pollAfterASecond = [&](int64_t bytes) {
    log_.Clear();
    clock_.Advance(1000);
    if (bytes != 0) {
      ASSERT_EQ(engine_.Control(kBrevixAdvance, handle, bytes), 0);
    }
    Poll(task);
  };
  auto combined = [](const std::vector<uint32_t>& masks) {
    uint32_t all = 0;
    for (uint32_t mask : masks) all |= mask;
    return all;
  };
  // The first bytes: sizes, speed and time left, the file, the resources;
  // the free-DCDN status is reported for the first time.
  pollAfterASecond(5000);
  EXPECT_EQ(combined(log_.detailMasks), kDetailReceiveSize | kDetailTotalReceiveValidSize | kDetailDownloadSpeed |
                                            kDetailResourceSize | kDetailFileCreated | kDetailRemainingTime |
                                            kDetailTotalReceiveSize | kDetailFreeDcdnStatus);
  EXPECT_EQ(combined(log_.p2spMasks), kP2spDetailUsingResourceCount | kP2spDetailTotalResourceCount |
                                          kP2spDetailServerResourceCount | kP2spDetailOriginFileName);
  // No bytes in the next second: the speed falls to 0 and the run's second
  // is counted; nothing else.
  pollAfterASecond(0);
  EXPECT_EQ(combined(log_.detailMasks), kDetailDownloadSpeed | kDetailRemainingTime | kDetailDownloadingPeriod);
  EXPECT_TRUE(log_.p2spMasks.empty());
  // Nothing moved: no event at all.
  pollAfterASecond(0);
  EXPECT_TRUE(log_.detailMasks.empty());
  EXPECT_TRUE(log_.p2spMasks.empty());
}

TEST_F(P2spStatusDetailTest, ADisplayUrlChangeIsAnnouncedToTheP2spDetailOnly) {
  CP2spTask* task = NewTask();
  log_.Clear();
  platform::BstrHolder url(u"http://example.invalid/shown");
  ASSERT_EQ(static_cast<IP2spTask2*>(task)->SetDisplayUrl(url.Get()), S_OK);
  EXPECT_EQ(log_.p2spMasks, std::vector<uint32_t>{kP2spDetailDisplayUrl});
  EXPECT_TRUE(log_.detailMasks.empty());
  ASSERT_EQ(static_cast<IP2spTask2*>(task)->SetDisplayUrl(url.Get()), S_OK);
  EXPECT_EQ(log_.p2spMasks.size(), 1u);  // unchanged: no second event
}

}  // namespace
}  // namespace tessary::test
