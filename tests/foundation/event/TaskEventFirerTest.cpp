#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/event/CategoryEventFirers.h"
#include "foundation/event/StatisticsMemory.h"
#include "foundation/event/TaskEventFirers.h"
#include "foundation/event/VipAccelerateTaskMapMgrEventFirer.h"

namespace {

using namespace QzGlobal;

// Counts OnStatusChanged calls with the previous status they carried.
class StatusSink final : public ITaskBasicEvent {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ITaskBasicEvent) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITaskBasicEvent*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT OnInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnReInitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitializing(ITaskBasic*) override { return S_OK; }
  HRESULT OnUninitialized(ITaskBasic*) override { return S_OK; }
  HRESULT OnStatusChanged(ITaskBasic*, LONG previous) override {
    previousStatus = previous;
    ++changes;
    return S_OK;
  }
  HRESULT OnInRecycleStateChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnCategoryChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnUserReadChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnPlayableChanged(ITaskBasic*) override { return S_OK; }
  HRESULT OnBackgroundChanged(ITaskBasic*) override { return S_OK; }

  ULONG references = 0;
  LONG previousStatus = -1;
  int changes = 0;
};

TEST(TaskEventFirerTest, StatusChangeReachesTheSinkAndIsTimed) {
  CSectionMemory memory(u"TaskEventFirerTestStatistics");
  ASSERT_TRUE(CreateStatisticsSection(memory));
  SetStatisticsMemory(&memory);
  StatusSink sink;
  {
    CTaskBasicEventFirer firer;
    ASSERT_TRUE(firer.Attach(&sink));
    EXPECT_EQ(firer.FireStatusChanged(nullptr, 5), S_OK);
    firer.FireInitialized(nullptr);  // not timed
  }
  EXPECT_EQ(sink.changes, 1);
  EXPECT_EQ(sink.previousStatus, 5);
  EXPECT_EQ(sink.references, 0u);
  auto* counts = static_cast<DWORD*>(memory.GetSection(STAT_EVENT_COUNTS));
  EXPECT_EQ(counts[EVENT_TASK_BASIC_STATUS_CHANGED], 1u);
  EXPECT_EQ(counts[EVENT_TESSARY_INITIALIZED], 0u);
  SetStatisticsMemory(nullptr);
}

// Records OnPreStarted; the other events are not fired here.
class PreStartSink final : public ITaskEvent {
 public:
  explicit PreStartSink(std::vector<std::string>* calls) : calls_(calls) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_ITaskEvent) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITaskEvent*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT OnSavePathChanged(ITask*) override { return S_OK; }
  HRESULT OnNameChanged(ITask*) override { return S_OK; }
  HRESULT OnDescriptionChanged(ITask*) override { return S_OK; }
  HRESULT OnExtraPropertyChanged(ITask*, LONG) override { return S_OK; }
  HRESULT OnCacheLockLevelChanged(ITask*) override { return S_OK; }
  HRESULT OnPreStarted(ITask*) override {
    calls_->push_back("sink");
    return S_OK;
  }
  HRESULT OnPreStopped(ITask*) override { return S_OK; }
  HRESULT OnLoaded(ITask*) override { return S_OK; }
  HRESULT OnAdditionFlagChanged(ITask*, LONG) override { return S_OK; }

  ULONG references = 0;

 private:
  std::vector<std::string>* calls_;
};

// The holder's step (making sure the engine worker runs) comes before the
// sinks see OnPreStarted.
TEST(TaskEventFirerTest, PreStartedRunsTheHoldersStepFirst) {
  std::vector<std::string> calls;
  PreStartSink sink(&calls);
  {
    CTaskEventFirer firer;
    ASSERT_TRUE(firer.Attach(&sink));
    firer.SetBeforePreStarted([&](ITask*) { calls.push_back("step"); });
    EXPECT_EQ(firer.FirePreStarted(nullptr), S_OK);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"step", "sink"}));
  EXPECT_EQ(sink.references, 0u);
}

// A sink of another interface is refused by each family's firers.
TEST(TaskEventFirerTest, FirersRefuseSinksOfOtherInterfaces) {
  StatusSink sink;
  CCategoryViewEventFirer views;
  CVipAccelerateTaskMapMgrEventFirer vip;
  CGroupTaskEventFirer groups;
  EXPECT_FALSE(views.Attach(&sink));
  EXPECT_FALSE(vip.Attach(&sink));
  EXPECT_FALSE(groups.Attach(&sink));
  EXPECT_EQ(sink.references, 0u);
}

}  // namespace
