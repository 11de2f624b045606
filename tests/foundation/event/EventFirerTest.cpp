/*
 * Drives the event firers with sinks that live in the fixture and write "name:event" into one
 * shared vector, so a test can check both which sinks were called and in what order. Attaching
 * makes a firer take a reference on a sink, and the sinks' destructors check that every reference
 * came back. The firer is therefore declared after the sinks: it is destroyed before them and
 * gives up its references first. The last test also registers a statistics section and reads the
 * counts that firing leaves there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/event/StatisticsMemory.h"
#include "foundation/event/TessaryEventFirers.h"

namespace {

using namespace QzGlobal;
using ::testing::ElementsAre;

// A sink of two kernel event interfaces that records its calls by name; it
// may act on the firer from inside an event.
class Sink final : public ITessaryEvent, public ITessaryDownloadCrashEvent {
 public:
  Sink(std::string name, std::vector<std::string>* calls) : name_(std::move(name)), calls_(calls) {}
  ~Sink() { EXPECT_EQ(references, 0u) << name_ << " still referenced"; }

  // IID_IUnknown must give the same pointer on every call, because COM identity is judged by it;
  // here it is always the ITessaryEvent base.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_ITessaryEvent) {
      *object = static_cast<ITessaryEvent*>(this);
    } else if (iid == IID_ITessaryDownloadCrashEvent && answersCrash) {
      *object = static_cast<ITessaryDownloadCrashEvent*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // A successful query hands out a counted reference, which the caller has to release.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  // Reaching zero deletes nothing, since the fixture owns the sinks.
  ULONG Release() override { return --references; }

  HRESULT OnInitialized(ITessary*) override { return Record("initialized"); }
  HRESULT OnUninitializing(ITessary*) override { return Record("uninitializing"); }
  HRESULT OnUninitialized(ITessary*) override { return Record("uninitialized"); }
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return Record("busy"); }
  HRESULT OnFatalError(ITessary*, LONG) override { return Record("fatal"); }
  HRESULT OnPropertyChanged(ITessary*, LONG id) override { return Record("property" + std::to_string(id)); }
  // Each sink must find FALSE here even when an earlier one has just vetoed, so the firer cannot
  // pass one sink's answer on to the next.
  HRESULT OnCrashed(ITessary*, BOOL* cancel) override {
    EXPECT_EQ(*cancel, FALSE);
    *cancel = veto;
    return Record("crashed");
  }
  HRESULT OnRestarting(ITessary*) override { return Record("restarting"); }
  HRESULT OnRestarted(ITessary*) override { return Record("restarted"); }

  IUnknown* AsUnknown() { return static_cast<ITessaryEvent*>(this); }

  ULONG references = 0;
  bool answersCrash = true;
  BOOL veto = FALSE;
  std::function<void()> during;

 private:
  // The call is noted before the hook runs, so whatever the hook does to the firer cannot change
  // the recorded order.
  HRESULT Record(const std::string& event) {
    calls_->push_back(name_ + ":" + event);
    if (during) during();
    return E_FAIL;  // ignored by the firer
  }

  const std::string name_;
  std::vector<std::string>* calls_;
};

class EventFirerTest : public ::testing::Test {
 protected:
  std::vector<std::string> calls;
  Sink first{"first", &calls};
  Sink second{"second", &calls};
  Sink third{"third", &calls};
  CTessaryEventFirer firer;
};

TEST_F(EventFirerTest, OneEntryPerComIdentity) {
  EXPECT_TRUE(firer.Attach(first.AsUnknown()));
  EXPECT_TRUE(firer.Attach(first.AsUnknown()));
  // This base has a different address from the one attached above, so comparing raw pointers would
  // add a second entry.
  EXPECT_TRUE(firer.Attach(static_cast<ITessaryDownloadCrashEvent*>(&first)));
  EXPECT_EQ(firer.GetSinkCount(), 1u);
  EXPECT_EQ(firer.FirePropertyChanged(nullptr, 9), S_OK);
  EXPECT_THAT(calls, ElementsAre("first:property9"));
}

TEST_F(EventFirerTest, AttachAndDetachAnswers) {
  CTessaryDownloadCrashEventFirer crashFirer;
  first.answersCrash = false;
  EXPECT_FALSE(crashFirer.Attach(first.AsUnknown()));  // wrong interface
  EXPECT_FALSE(crashFirer.Attach(nullptr));
  EXPECT_FALSE(firer.Detach(nullptr));
  // Detaching an unknown sink counts as success, while null is refused; neither may leave a
  // reference behind.
  EXPECT_TRUE(firer.Detach(second.AsUnknown()));  // never attached
  EXPECT_EQ(second.references, 0u);
}

// The firing runs over a counted copy: a sink that detaches itself is still
// called this time and not the next; one attached meanwhile waits for the next.
TEST_F(EventFirerTest, SinksMayAttachAndDetachWhileFiring) {
  firer.Attach(first.AsUnknown());
  firer.Attach(second.AsUnknown());
  first.during = [&] {
    firer.Detach(first.AsUnknown());
    firer.Attach(third.AsUnknown());
    first.during = nullptr;
  };
  firer.FireInitialized(nullptr);
  EXPECT_THAT(calls, ElementsAre("first:initialized", "second:initialized"));
  calls.clear();
  firer.FireUninitialized(nullptr);
  // The third sink was attached last and so comes after the second.
  EXPECT_THAT(calls, ElementsAre("second:uninitialized", "third:uninitialized"));
}

TEST_F(EventFirerTest, ReleasedSinksAreCalledNoMore) {
  firer.Attach(first.AsUnknown());
  firer.Attach(second.AsUnknown());
  firer.ReleaseSinks();
  EXPECT_EQ(first.references, 0u);
  firer.FireFatalError(nullptr, 5);
  EXPECT_TRUE(calls.empty());
  // Releasing the sinks empties the firer but does not close it: a later attach works as before.
  firer.Attach(third.AsUnknown());
  firer.FireFatalError(nullptr, 5);
  EXPECT_THAT(calls, ElementsAre("third:fatal"));
}

TEST_F(EventFirerTest, CrashVetoOfAnySinkCancels) {
  CTessaryDownloadCrashEventFirer crashFirer;
  for (Sink* sink : {&first, &second, &third}) crashFirer.Attach(sink->AsUnknown());
  second.veto = TRUE;
  BOOL cancel = TRUE;
  crashFirer.FireCrashed(nullptr, &cancel);
  EXPECT_EQ(cancel, TRUE);
  EXPECT_THAT(calls, ElementsAre("first:crashed", "second:crashed", "third:crashed"));

  // cancel still holds TRUE from the first firing, so the FALSE below shows that the firer sets
  // the result from the sinks' answers and ignores the value passed in.
  second.veto = FALSE;
  crashFirer.FireCrashed(nullptr, &cancel);
  EXPECT_EQ(cancel, FALSE);
}

TEST_F(EventFirerTest, TimedEventIsCountedInTheStatisticsSection) {
  CSectionMemory memory(u"EventFirerTestStatistics");
  ASSERT_TRUE(CreateStatisticsSection(memory));
  // The registration is global and holds a pointer to a local object, so it has to be cleared
  // before the memory goes out of scope.
  SetStatisticsMemory(&memory);
  firer.Attach(first.AsUnknown());
  firer.FireInitialized(nullptr);
  firer.FireInitialized(nullptr);
  firer.FireUninitialized(nullptr);  // not a timed event
  auto* counts = static_cast<DWORD*>(memory.GetSection(STAT_EVENT_COUNTS));
  EXPECT_EQ(counts[EVENT_TESSARY_INITIALIZED], 2u);
  EXPECT_EQ(counts[1], 0u);
  SetStatisticsMemory(nullptr);
}

}  // namespace
