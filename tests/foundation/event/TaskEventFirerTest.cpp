/*
 * Runs the task, category and VIP event firers against small sinks that implement one interface
 * each. A templated base supplies the COM part, answering only for IUnknown and its own interface,
 * and the derived sinks note the events a test looks at. Sinks are declared outside the block that
 * holds the firer, so the firer's destruction returns its references before the test checks for
 * zero. The tests cover arguments passed through, timing counts, the order of the pre-start step,
 * and refusal of foreign sinks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/event/CategoryEventFirers.h"
#include "foundation/event/StatisticsMemory.h"
#include "foundation/event/TaskEventFirers.h"
#include "foundation/event/VipAccelerateTaskMapMgrEventFirer.h"

namespace {

using namespace QzGlobal;

// A sink of one interface I on the test's stack, counting its references.
template <class I>
class CountedSink : public I {
 public:
  // Refusing every other interface id is what lets the refusal test below work: a firer that asks
  // for its own event interface gets E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != tessary::platform::IidOf<I>()) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  // The sinks live on the stack, so the last release only brings the count to zero and frees
  // nothing.
  ULONG Release() override { return --references; }

  ULONG references = 0;
};

// Counts OnStatusChanged calls with the previous status they carried.
class StatusSink final : public CountedSink<ITaskBasicEvent> {
 public:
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

  // Starts at a value the test does not fire, so a call that never arrived cannot pass for one
  // that carried 5.
  LONG previousStatus = -1;
  int changes = 0;
};

TEST(TaskEventFirerTest, StatusChangeReachesTheSinkAndIsTimed) {
  CSectionMemory memory(u"TaskEventFirerTestStatistics");
  ASSERT_TRUE(CreateStatisticsSection(memory));
  // Firers find the section through this global pointer, so it must be set before the first firing
  // and cleared before the memory is destroyed.
  SetStatisticsMemory(&memory);
  StatusSink sink;
  {
    // The inner block ends the firer's life while the sink still exists; the reference count is
    // checked after it.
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
  // The untimed FireInitialized must not be counted under the kernel's event of the same name
  // either.
  EXPECT_EQ(counts[EVENT_TESSARY_INITIALIZED], 0u);
  SetStatisticsMemory(nullptr);
}

// Records OnPreStarted; the other events are not fired here.
class PreStartSink final : public CountedSink<ITaskEvent> {
 public:
  // The vector is borrowed and shared with the holder's step, so one list shows the order of both.
  explicit PreStartSink(std::vector<std::string>* calls) : calls_(calls) {}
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
    // The step is set after the sink is attached, so the order checked below does not come from
    // the order of registration.
    firer.SetBeforePreStarted([&](ITask*) { calls.push_back("step"); });
    EXPECT_EQ(firer.FirePreStarted(nullptr), S_OK);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"step", "sink"}));
  EXPECT_EQ(sink.references, 0u);
}

// A sink of another interface is refused by each family's firers.
TEST(TaskEventFirerTest, FirersRefuseSinksOfOtherInterfaces) {
  // This sink answers only for IUnknown and ITaskBasicEvent, which none of the three firers
  // accepts.
  StatusSink sink;
  CCategoryViewEventFirer views;
  CVipAccelerateTaskMapMgrEventFirer vip;
  CGroupTaskEventFirer groups;
  EXPECT_FALSE(views.Attach(&sink));
  EXPECT_FALSE(vip.Attach(&sink));
  EXPECT_FALSE(groups.Attach(&sink));
  // A refused attach must also give back any reference it took while asking.
  EXPECT_EQ(sink.references, 0u);
}

}  // namespace
