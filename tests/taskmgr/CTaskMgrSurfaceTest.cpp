// The task manager's COM surface: listeners over the sixteen firers, the
// creation entries over a registered type creator, and the lookups over the
// task cache.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/EmbeddedObject.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskTypeCreator.h"
#include "tests/task/basic/TaskTestTypes.h"
#include "tests/taskmgr/FakeCachedTask.h"
#include "tests/taskmgr/TaskMgrEventLog.h"
#include "tessary/ResultCodes.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskBasic;
using QzTessary::CTaskMgr;
using QzTessary::TaskCreateRequest;

// Answers only ITaskMgrEvent.
class TaskMgrEventsOnly : public platform::ObjectRoot, public ITaskMgrEvent {
 public:
  // One event interface in the map means that AttachListener finds one match here, so the object
  // tells a listener that answers some of the interfaces from one that answers none.
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<TaskMgrEventsOnly, ITaskMgrEvent>(),
    };
    return kMap;
  }
  HRESULT OnInitialized(ITaskMgr*) override { return S_OK; }
  HRESULT OnUninitializing(ITaskMgr*) override { return S_OK; }
  HRESULT OnUninitialized(ITaskMgr*) override { return S_OK; }
  HRESULT OnTaskCreated(ITaskMgr*, ITaskBasic*) override {
    // The count shows how often the object is attached: two attachments would raise it by two for
    // one created task.
    ++created;
    return S_OK;
  }
  HRESULT OnTaskDestroying(ITaskMgr*, ITaskBasic*) override { return S_OK; }
  HRESULT OnTaskDestroyed(ITaskMgr*, ITaskBasic*) override { return S_OK; }
  int created = 0;
};

// Answers none of the event interfaces.
class NoEvents : public platform::ObjectRoot, public IFakeTaskBasic {
 public:
  // The interface listed here is not an event interface. The object is thus a valid listener
  // pointer without a match, which keeps that refusal apart from the one for null.
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<NoEvents, IFakeTaskBasic>(),
    };
    return kMap;
  }
};

// A main object that answers the result interface of every task type.
struct ITypedTask : IUnknown {
 protected:
  // The protected destructor keeps code from deleting through the interface; the object's life
  // ends through Release.
  ~ITypedTask() = default;
};

class TypedMainObject : public platform::ObjectRoot, public ITypedTask {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    // Five interface ids lead to the same base, so the manager gets an answer whichever task type
    // it asks for. ITypedTask adds no methods to IUnknown, so a typed pointer obtained this way
    // may be used for the IUnknown calls and nothing more.
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<TypedMainObject, ITypedTask>(IID_IP2spTask),
        platform::InterfaceEntryFor<TypedMainObject, ITypedTask>(IID_IBtTask),
        platform::InterfaceEntryFor<TypedMainObject, ITypedTask>(IID_IEmuleTask),
        platform::InterfaceEntryFor<TypedMainObject, ITypedTask>(IID_IGroupTask),
        platform::InterfaceEntryFor<TypedMainObject, ITypedTask>(IID_IMagnetTask),
    };
    return kMap;
  }
};

// Creates a record and a typed main object, keeping the request it saw.
class TestTypeCreator final : public QzTessary::CTaskTypeCreator {
 public:
  HRESULT CreateTask(const TaskCreateRequest& request, IUnknown** mainObject, CTaskBasic** basic) override {
    // Kept before the failure is looked at, so an empty list of requests proves that the manager
    // turned a call down before it reached the creator.
    requests.push_back(request);
    if (FAILED(failure)) return failure;
    platform::ComPtr<platform::ComObject<TypedMainObject>> made;
    if (FAILED(platform::ComObject<TypedMainObject>::Create(made))) return E_FAIL;
    platform::ComPtr<CTaskBasic> record;
    if (FAILED(CTaskBasic::Create(record))) return E_FAIL;
    // The two results are handed over differently. The main object's own reference goes to the
    // caller through Detach, while the record goes out as a plain pointer with no reference added.
    // This vector keeps the record alive after the local pointer is gone, and the tests also find
    // it here.
    records.push_back(record);
    *mainObject = static_cast<ITypedTask*>(made.Detach());
    *basic = record.Get();
    return S_OK;
  }
  std::vector<TaskCreateRequest> requests;
  std::vector<platform::ComPtr<CTaskBasic>> records;
  // A failing code set here is returned from CreateTask as it is, with both out pointers
  // untouched.
  HRESULT failure = S_OK;
};

class CTaskMgrSurfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    taskMgr_.SetDriver(&driver_);
    // Walks the type values as numbers, so it relies on the types from TT_P2sp to TT_Magnet
    // following one another. One creator serves them all, and its list of requests therefore shows
    // the calls of a test in order.
    for (uint32_t type = QzTessary::TT_P2sp; type <= QzTessary::TT_Magnet; ++type) {
      taskMgr_.SetTypeCreator(type, &creator_);
    }
    ASSERT_EQ(platform::ComObject<EventLog>::Create(log_), S_OK);
    // AttachListener works from a plain interface pointer; the cast picks the base through which
    // the log is passed.
    ASSERT_EQ(taskMgr_.AttachListener(static_cast<ITaskMgrEvent*>(log_.Get())), S_OK);
  }
  // Lets the sinks go while the manager and the log still exist; the members are destroyed after
  // this, with log_ first.
  void TearDown() override { taskMgr_.GetFirers().ReleaseAllSinks(); }

  // The manager is given the plain addresses of the driver and the creator. Both are declared
  // before it, so they are destroyed after it; keep this order.
  TestTaskMgrDriver driver_;
  TestTypeCreator creator_;
  platform::EmbeddedObject<CTaskMgr> taskMgr_;
  platform::ComPtr<platform::ComObject<EventLog>> log_;
};

// Every creation entry with valid arguments (out given by the caller).
struct Entry {
  const char* label;
  uint32_t type;
  // A plain function pointer, so the lambdas in the table cannot capture and must get what they
  // use through their arguments or from statics. The out pointer is untyped so that one signature
  // fits the different task interfaces.
  HRESULT (*call)(CTaskMgr&, void** out);
};

// A BSTR that lives until the end of the test program.
BSTR Text(const char16_t* text) {
  // Its destructor runs at program exit and frees the strings, which lets the table rows pass BSTR
  // arguments without cleaning up. A call adds a new string even for a text used before.
  struct Pool {
    ~Pool() {
      for (BSTR held : texts) SysFreeString(held);
    }
    std::vector<BSTR> texts;
  };
  static Pool pool;
  pool.texts.push_back(SysAllocString(text));
  return pool.texts.back();
}

// The order matters: tests pick rows by number (0 for p2sp, 5 for group, 6 for magnet) and expect
// the Bt request at place 3. Add new rows at the end.
const Entry kEntries[] = {
    {"p2sp", QzTessary::TT_P2sp,
     [](CTaskMgr& m, void** out) {
       return m.CreateP2spTask(Text(u"http://a/"), nullptr, Text(u"/d"), Text(u"n"), Text(u""), 0, 0,
                               reinterpret_cast<IP2spTask**>(out));
     }},
    {"pre-download p2sp", QzTessary::TT_P2sp,
     [](CTaskMgr& m, void** out) {
       return m.CreatePreDownloadP2spTask(Text(u"http://a/"), nullptr, 0, 0, reinterpret_cast<IP2spTask**>(out));
     }},
    {"complete p2sp", QzTessary::TT_P2sp,
     [](CTaskMgr& m, void** out) {
       // The times 1 and 2 must differ, since equal creation and completion times are refused.
       return m.CreateCompleteP2spTask(Text(u"http://a/"), nullptr, Text(u"/d"), Text(u"n"), Text(u""), 0, 0, 1, 2,
                                       3, reinterpret_cast<IP2spTask**>(out));
     }},
    {"bt without trackers", QzTessary::TT_Bt,
     [](CTaskMgr& m, void** out) {
       static ULONG indexes[] = {0};
       // The seed argument has to be non-null, and the address of the index array serves for that;
       // no method may be called through it. The tracker array is null although its count says 3,
       // which is the case checked after the creation loop.
       return m.CreateBtTask(Text(u"/s.torrent"), reinterpret_cast<IBtSeedFileInfo*>(&indexes), Text(u"/d"),
                             Text(u""), indexes, 1, nullptr, 3, reinterpret_cast<IBtTask**>(out));
     }},
    {"emule", QzTessary::TT_Emule,
     [](CTaskMgr& m, void** out) {
       return m.CreateEmuleTask(Text(u"ed2k://x"), nullptr, Text(u"/d"), Text(u"n"), Text(u""),
                                reinterpret_cast<IEmuleTask**>(out));
     }},
    {"group", QzTessary::TT_Group,
     [](CTaskMgr& m, void** out) {
       return m.CreateGroupTask(Text(u""), Text(u"g"), Text(u""), reinterpret_cast<IGroupTask**>(out));
     }},
    {"magnet", QzTessary::TT_Magnet,
     [](CTaskMgr& m, void** out) {
       return m.CreateMagnetTask(Text(u"magnet:?xt"), Text(u"/d"), reinterpret_cast<IMagnetTask**>(out));
     }},
};

TEST_F(CTaskMgrSurfaceTest, EachEntryCreatesThroughItsTypeAndFiresInitializedBeforeCreated) {
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(entry.label);
    // Cleared for each row, so the expected list holds the events of one creation.
    log_->events.clear();
    // Must be null before the call, because a filled out pointer is refused.
    void* out = nullptr;
    ASSERT_EQ(entry.call(taskMgr_, &out), S_OK);
    ASSERT_NE(out, nullptr);
    // The caller owns the reference it got through out. Releasing it does not touch the record,
    // which the creator keeps separately.
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(log_->events, (std::vector<std::string>{"basic initialized", "task created"}));
    // The creator adds one record per successful call, so the last one belongs to this row. Both
    // events must carry that very record and not the main object.
    ITaskBasic* created = creator_.records.back().Get();
    EXPECT_EQ(log_->initializedTask, created);
    EXPECT_EQ(log_->createdTask, created);
  }
  // The Bt entry took a null tracker array as no trackers.
  const auto& bt = std::get<QzTessary::BtCreateRequest>(creator_.requests[3]);
  // Null wins over the count of 3 that was passed with it. Reading request 3 as Bt depends on the
  // loop having run the rows in table order; std::get throws if another type stands there.
  EXPECT_TRUE(bt.trackerUrls.empty());
  EXPECT_EQ(bt.fileIndexes.size(), 1u);
}

TEST_F(CTaskMgrSurfaceTest, CreationRefusalsFireNothing) {
  struct Case {
    const char* label;
    HRESULT expected;
    HRESULT (*call)(CTaskMgr&);
  };
  // Any non-null address will do, since the test is about the pointer being filled, and it must
  // not be followed. It is static so that the lambda can use it without a capture.
  static void* stale = reinterpret_cast<void*>(0x1);
  const Case cases[] = {
      {"empty url", E_INVALIDARG,
       [](CTaskMgr& m) {
         IP2spTask* out = nullptr;
         return m.CreateP2spTask(Text(u""), nullptr, Text(u"/d"), Text(u"n"), Text(u""), 0, 0, &out);
       }},
      {"null save path", E_INVALIDARG,
       [](CTaskMgr& m) {
         IP2spTask* out = nullptr;
         return m.CreateP2spTask(Text(u"http://a/"), nullptr, nullptr, Text(u"n"), Text(u""), 0, 0, &out);
       }},
      {"filled out pointer", E_INVALIDARG,
       [](CTaskMgr& m) {
         auto* out = static_cast<IGroupTask*>(stale);
         return m.CreateGroupTask(Text(u""), Text(u"g"), Text(u""), &out);
       }},
      {"null out pointer", E_INVALIDARG,
       [](CTaskMgr& m) { return m.CreateMagnetTask(Text(u"magnet:"), Text(u"/d"), nullptr); }},
      {"equal creation and completion times", E_INVALIDARG,
       [](CTaskMgr& m) {
         IP2spTask* out = nullptr;
         return m.CreateCompleteP2spTask(Text(u"u"), nullptr, Text(u"/d"), Text(u"n"), Text(u""), 0, 0, 5, 5, 0,
                                         &out);
       }},
      {"bt without file indexes", E_INVALIDARG,
       [](CTaskMgr& m) {
         IBtTask* out = nullptr;
         return m.CreateBtTask(Text(u"/s"), reinterpret_cast<IBtSeedFileInfo*>(&out), Text(u"/d"), Text(u""),
                               nullptr, 0, nullptr, 0, &out);
       }},
      {"group without its first string", E_INVALIDARG,
       [](CTaskMgr& m) {
         IGroupTask* out = nullptr;
         return m.CreateGroupTask(nullptr, Text(u"g"), Text(u""), &out);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.call(taskMgr_), c.expected);
  }
  // The refusal must come before the type creator is asked, not just before the events are fired.
  EXPECT_TRUE(creator_.requests.empty());
  EXPECT_TRUE(log_->events.empty());
}

TEST_F(CTaskMgrSurfaceTest, CreationBeforeStartWithoutCreatorOrFailingCreatorFiresNothing) {
  void* out = nullptr;
  driver_.started = FALSE;
  EXPECT_EQ(kEntries[0].call(taskMgr_, &out), KRN_E_NOT_INITIALIZED);
  // Set back at once, or the calls below would stop at the start check and not reach the case they
  // are meant for.
  driver_.started = TRUE;

  taskMgr_.SetTypeCreator(QzTessary::TT_Magnet, nullptr);
  // A null creator takes back the registration made in SetUp, for this one type; the group entry
  // below still finds its creator.
  EXPECT_EQ(kEntries[6].call(taskMgr_, &out), E_NOTIMPL);

  creator_.failure = E_OUTOFMEMORY;
  // The creator's own code must come through unchanged, not turned into a general failure.
  EXPECT_EQ(kEntries[5].call(taskMgr_, &out), E_OUTOFMEMORY);
  // One out pointer serves the three calls, which works because a failed creation leaves it null.
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(log_->events.empty());
}

TEST_F(CTaskMgrSurfaceTest, ListenersGetTheEventsOfTheInterfacesTheyAnswer) {
  platform::ComPtr<platform::ComObject<TaskMgrEventsOnly>> onlyMgr;
  ASSERT_EQ(platform::ComObject<TaskMgrEventsOnly>::Create(onlyMgr), S_OK);
  IUnknown* sink = static_cast<ITaskMgrEvent*>(onlyMgr.Get());
  EXPECT_EQ(taskMgr_.AttachListener(sink), S_OK);
  // Attaching the same listener again succeeds but must not add a second sink; the count after the
  // creation below shows it.
  EXPECT_EQ(taskMgr_.AttachListener(sink), S_OK);

  void* out = nullptr;
  ASSERT_EQ(kEntries[0].call(taskMgr_, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(onlyMgr->created, 1);  // attached once, though offered twice

  EXPECT_EQ(taskMgr_.DetachListener(sink), S_OK);
  EXPECT_EQ(taskMgr_.DetachListener(sink), S_OK);  // answers the interface, attached or not
  // Reset because it still holds the released pointer, which would be refused as already filled.
  out = nullptr;
  ASSERT_EQ(kEntries[0].call(taskMgr_, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(onlyMgr->created, 1);

  platform::ComPtr<platform::ComObject<NoEvents>> none;
  ASSERT_EQ(platform::ComObject<NoEvents>::Create(none), S_OK);
  // The code differs from the one for a null listener: here the pointer is valid but matches none
  // of the event interfaces.
  EXPECT_EQ(taskMgr_.AttachListener(static_cast<IFakeTaskBasic*>(none.Get())), GEN_E_NO_MATCHING_SINK);
  EXPECT_EQ(taskMgr_.DetachListener(static_cast<IFakeTaskBasic*>(none.Get())), GEN_E_NO_MATCHING_SINK);
  EXPECT_EQ(taskMgr_.AttachListener(nullptr), E_INVALIDARG);
}

TEST_F(CTaskMgrSurfaceTest, LookupsAnswerFromTheCache) {
  using State = FakeCachedTask::State;
  auto plain = FakeCachedTask::Make(10);
  // Made in the held state, unlike the plain task, so that the enumeration by kind below has
  // something to tell apart.
  auto mainPinned = FakeCachedTask::Make(11, State::kHeld);
  ASSERT_TRUE(taskMgr_.RegisterTask(plain.Get()));
  ASSERT_TRUE(taskMgr_.RegisterTask(mainPinned.Get()));

  ITaskBasic* found = nullptr;
  ASSERT_EQ(taskMgr_.GetTaskFromId(11, &found), S_OK);
  // The lookup must give the task's own object, so the pointers are compared as IUnknown.
  EXPECT_EQ(static_cast<IUnknown*>(found), mainPinned->GetCacheUnknown());
  EXPECT_EQ(taskMgr_.GetTaskFromId(11, &found), E_INVALIDARG);  // out already filled
  found->Release();
  found = nullptr;
  // An unknown id is E_FAIL, which a caller can tell from the E_INVALIDARG for a bad out pointer.
  EXPECT_EQ(taskMgr_.GetTaskFromId(12, &found), E_FAIL);
  EXPECT_EQ(taskMgr_.GetTaskFromId(11, nullptr), E_INVALIDARG);

  struct Case {
    ULONG kind;
    ULONG count;
  };
  // Kind 0 gives both tasks and kind 1 one of them. Kind 2 gives none, yet still succeeds with an
  // enumerator, so an empty result is not an error.
  for (Case c : {Case{0, 2}, Case{1, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.kind);
    IEnumTask* enumerator = nullptr;
    ASSERT_EQ(taskMgr_.EnumTask(c.kind, &enumerator), S_OK);
    // Room for three with two tasks registered, so a task listed twice would show up in the
    // fetched count.
    ITaskBasic* items[3] = {};
    ULONG fetched = 0;
    enumerator->Next(3, items, &fetched);
    EXPECT_EQ(fetched, c.count);
    // The fetched items come with references that the caller has to release, apart from the one on
    // the enumerator.
    for (ULONG i = 0; i < fetched; ++i) items[i]->Release();
    enumerator->Release();
  }
  IEnumTask* enumerator = nullptr;
  EXPECT_EQ(taskMgr_.EnumTask(3, &enumerator), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.EnumTask(0, nullptr), E_INVALIDARG);
  // The manager belongs to the fixture and outlives the two local tasks, so the cache is emptied
  // while they still exist.
  taskMgr_.GetTaskCache().Clear();
}

}  // namespace
}  // namespace tessary::test

namespace tessary::test {
namespace {

// Records which group notice arrived, with its count.
class GroupEventLog : public platform::ObjectRoot, public IGroupTaskEvent {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {platform::InterfaceEntryFor<GroupEventLog, IGroupTaskEvent>()};
    return kMap;
  }
  // The count is written into the text, so one comparison checks the kind of notice, its order and
  // its count: two inserted tasks give "inserted 2".
  HRESULT OnTaskInserted(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("inserted", count); }
  HRESULT OnTaskRemoving(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("removing", count); }
  HRESULT OnTaskRemoved(IGroupTask*, ITaskBasic**, ULONG count) override { return Log("removed", count); }
  HRESULT OnTaskMoving(IGroupTask*, ITaskBasic**, ULONG count, ULONG) override { return Log("moving", count); }
  HRESULT OnTaskMoved(IGroupTask*, ITaskBasic**, ULONG count, ULONG) override { return Log("moved", count); }
  HRESULT OnDownloadSubTaskChanged(IGroupTask*, const ULONG*, ULONG, const ULONG*, ULONG) override {
    // This notice has two arrays and two counts, so it is logged with a fixed 0.
    return Log("download sub-task", 0);
  }
  std::vector<std::string> events;

 private:
  HRESULT Log(const char* event, ULONG count) {
    events.push_back(std::string(event) + " " + std::to_string(count));
    return S_OK;
  }
};

TEST_F(CTaskMgrSurfaceTest, LoadedObjectCountsFollowTheLiveObjects) {
  ULONG mainCount = 7, fullCount = 7;
  EXPECT_EQ(taskMgr_.GetLoadedObjectCount(nullptr, &fullCount), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.GetLoadedObjectCount(&mainCount, nullptr), E_INVALIDARG);
  ASSERT_EQ(taskMgr_.GetLoadedObjectCount(&mainCount, &fullCount), S_OK);
  // Objects that are alive already may be part of the counts, so the test compares differences and
  // not absolute values.
  const ULONG mainBefore = mainCount, fullBefore = fullCount;
  auto* main = new TestTask;
  // The reference is taken by hand after new, and the Release further down is what ends the
  // object.
  main->AddRef();
  // Two main objects but one extra: the first count must rise by 2 and the second by 1, which
  // shows that they are kept apart.
  main->SetExtra(new TestTaskExtra);
  auto* second = new TestTask;
  second->AddRef();
  ASSERT_EQ(taskMgr_.GetLoadedObjectCount(&mainCount, &fullCount), S_OK);
  EXPECT_EQ(mainCount, mainBefore + 2);
  EXPECT_EQ(fullCount, fullBefore + 1);
  main->Release();
  second->Release();
  ASSERT_EQ(taskMgr_.GetLoadedObjectCount(&mainCount, &fullCount), S_OK);
  // Back at the starting values, so releasing the task must have ended its extra as well.
  EXPECT_EQ(mainCount, mainBefore);
  EXPECT_EQ(fullCount, fullBefore);
}

TEST_F(CTaskMgrSurfaceTest, GroupNoticesReachTheGroupListenersAndTheSecondInterfaceAnswers) {
  platform::ComPtr<platform::ComObject<GroupEventLog>> groupLog;
  ASSERT_EQ(platform::ComObject<GroupEventLog>::Create(groupLog), S_OK);
  ASSERT_EQ(taskMgr_.AttachListener(static_cast<IGroupTaskEvent*>(groupLog.Get())), S_OK);
  // The entries are null because the log looks at the count alone; the notices must pass them on
  // without using them.
  ITaskBasic* none[2] = {};
  EXPECT_EQ(taskMgr_.NotifyGroupTaskInserted(nullptr, none, 2), S_OK);
  EXPECT_EQ(taskMgr_.NotifyGroupTaskRemoved(nullptr, none, 1), S_OK);
  EXPECT_EQ(groupLog->events, (std::vector<std::string>{"inserted 2", "removed 1"}));

  ITaskMgr2* second = nullptr;
  // The question goes in through the ITaskMgr base, as a client would ask it, and the answer
  // carries a reference that is released below.
  ASSERT_EQ(static_cast<ITaskMgr*>(&taskMgr_)->QueryInterface(IID_ITaskMgr2, reinterpret_cast<void**>(&second)), S_OK);
  // A call with null arguments is enough to show that the pointer leads to a working ITaskMgr2, as
  // the refusal comes from the method itself.
  EXPECT_EQ(second->FindTaskFileAsync(nullptr, 1, ETaskClassFilter{}, nullptr, 0), E_INVALIDARG);
  second->Release();
}

}  // namespace
}  // namespace tessary::test
