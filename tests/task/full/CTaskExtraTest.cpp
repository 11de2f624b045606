/*
 * Tests the full part of a task, CTaskExtra, from a client's calls to the three places where a
 * change shows: commands posted for storage, events fired to clients, and calls made to the
 * engine. The fixture links a basic, a main and a full object and puts recorders at those three
 * places. Most setters are checked for both the effect of a new value and the absence of one for a
 * repeated value. Other tests cover values that wait for an engine task, channel totals across
 * engine runs, and the references that tie the full object to its main object.
 */
#include "task/CTaskExtra.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>

#include "platform/com/Guid.h"
#include "sdk/include/DownloadEngine.h"
#include "tessary/Bstr.h"
#include "tessary/ResultCodes.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"
#include "task/commands/CStoredTaskPropertyCommandMaker.h"
#include "task/commands/SetTaskCommands.h"
#include "tests/task/full/FullTestTypes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

constexpr uint64_t kTaskId = 42;
constexpr int32_t kEngineTaskId = 77;

// Records the extra-property events a client would see.
class ExtraPropertyEvents : public platform::ObjectRoot, public ITaskEvent {
 public:
  // The table names ITaskEvent as the one interface this object answers for; it is static, so the
  // returned span stays valid after the call.
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<ExtraPropertyEvents, ITaskEvent>(),
    };
    return kMap;
  }
  HRESULT OnSavePathChanged(ITask*) override { return S_OK; }
  HRESULT OnNameChanged(ITask*) override { return S_OK; }
  HRESULT OnDescriptionChanged(ITask*) override { return S_OK; }
  HRESULT OnExtraPropertyChanged(ITask* task, LONG code) override {
    // Stored without a reference, so these pointers serve for identity checks only and must not be
    // followed after the task is gone.
    tasks.push_back(task);
    codes.push_back(code);
    return S_OK;
  }
  HRESULT OnCacheLockLevelChanged(ITask*) override { return S_OK; }
  HRESULT OnPreStarted(ITask*) override { return S_OK; }
  HRESULT OnPreStopped(ITask*) override { return S_OK; }
  HRESULT OnLoaded(ITask*) override { return S_OK; }
  HRESULT OnAdditionFlagChanged(ITask*, LONG) override { return S_OK; }

  std::vector<ITask*> tasks;
  std::vector<LONG> codes;
};

// Only basic_ keeps the task chain alive: it holds main_, which holds extra_. The raw pointers are
// valid until basic_ lets the main object go, and a test that does so early must not use them
// afterwards.
class TaskExtraTest : public testing::Test {
 protected:
  void SetUp() override {
    auto processor = std::make_unique<FullCommandProcessor>(&commandMgr_);
    // Taken before AddProcessor, which receives the unique pointer and becomes the owner; the raw
    // pointer is what Posted reads later.
    processor_ = processor.get();
    ASSERT_TRUE(commandMgr_.AddProcessor(processor));
    ASSERT_TRUE(commandMgr_.Start());
    driver_.commandMgr = &commandMgr_;
    driver_.categoryMgr = &categoryMgr_;
    taskMgr_.SetDriver(&driver_);
    taskMgr_.SetPropertyCommandMaker(&maker_);
    ASSERT_EQ(platform::ComObject<ExtraPropertyEvents>::Create(events_), S_OK);
    ASSERT_TRUE(taskMgr_.GetTaskEventFirer().Attach(static_cast<ITaskEvent*>(events_.Get())));
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    basic_->SetTaskId(kTaskId);
    main_ = new FullTestTask;
    // Tests start with a stored task; those about temporary or unstored tasks clear this flag
    // themselves.
    main_->data.Flags |= TaskMainData::kCommitted;
    basic_->SetMain(main_);
    extra_ = NewExtra();
    main_->SetExtra(extra_);
  }
  void TearDown() override {
    // An engine task holds the main and full objects until it is deleted.
    if (basic_->GetMain() != nullptr) basic_->GetMain()->DeleteInEngine();
    // The task goes first, while the command manager and the other objects it was given still
    // exist.
    basic_.Reset();
    commandMgr_.Stop();
  }

  // Gives a full object that has a task manager and an engine but no main object yet. SetUp hands
  // it to main_, while another test keeps it alone to see what fails without one.
  FullTestExtra* NewExtra() {
    auto* extra = new FullTestExtra(engineProxy_.setting);
    extra->SetTaskMgr(&taskMgr_);
    extra->SetEngine(engine_);
    return extra;
  }
  ITaskExtra* Client() { return extra_; }
  const std::vector<MadeFullCommand>& Posted() const { return processor_->posted; }
  // Empties the recorders only. The task keeps its values, so a test can go on from the state it
  // has reached and count just the new effects.
  void ClearRecords() {
    processor_->posted.clear();
    events_->codes.clear();
    events_->tasks.clear();
    engine_.calls.clear();
  }
  // Fills five of the seven channels. In ChannelSizes they are the entries 0, 1, 2, 3 and 6 in
  // parameter order; entries 4 and 5 get nothing from such an answer.
  static QZTaskInfo Answer(uint32_t state, uint64_t origin, uint64_t p2p, uint64_t p2s, uint64_t offline,
                           uint64_t freeDcdn) {
    QZTaskInfo info{};
    info.state = state;
    info.originReceived = origin;
    info.commonP2pReceived = p2p;
    info.commonP2sReceived = p2s;
    info.offlineReceived = offline;
    info.freeDcdnReceived = freeDcdn;
    return info;
  }

  TestCommandMgrDriver commandDriver_;
  // Built with a pointer to commandDriver_, so the driver has to be declared above it: members are
  // destroyed in reverse order, and the driver must go last.
  QzGlobal::CCommandMgr commandMgr_{&commandDriver_};
  FullCommandProcessor* processor_ = nullptr;  // owned by the command manager
  FullCommandMaker maker_;
  platform::ComObject<CCategoryMgr> categoryMgr_;
  TestTaskMgrDriver driver_;
  platform::ComObject<CTaskMgr> taskMgr_;
  RecordingEngineProxy engineProxy_;
  RecordingExtraEngine engine_;
  platform::ComPtr<platform::ComObject<ExtraPropertyEvents>> events_;
  platform::ComPtr<CTaskBasic> basic_;
  FullTestTask* main_ = nullptr;    // held by basic_
  FullTestExtra* extra_ = nullptr;  // held by main_
};

// ---- Full-record setters.

// Each setter with a new value posts its own command and fires its own code
// once; the same value again does neither. Guards against a setter that
// writes the wrong column, fires the wrong code, or writes on every call.
TEST_F(TaskExtraTest, FullRecordSettersPostAndFireOnlyOnChange) {
  using P = TaskFullProperty;
  struct Row {
    const char* label;
    std::function<HRESULT(ITaskExtra*)> set;
    P property;
    uint64_t value;
    LONG code;
  } rows[] = {
      {"special type", [](ITaskExtra* e) { return e->SetSpecialType(3); }, P::kSpecialType, 3, 1},
      {"open on complete", [](ITaskExtra* e) { return e->SetOpenOnComplete(TRUE); }, P::kOpenOnComplete, 1, 4},
      {"vip necessary", [](ITaskExtra* e) { return e->SetVipResourceEnableNecessary(TRUE); },
       P::kVipResourceEnableNecessary, 1, 5},
      {"consumed vip size", [](ITaskExtra* e) { return e->SetConsumedVipSize(500); }, P::kConsumedVipSize, 500, 6},
      {"forbidden", [](ITaskExtra* e) { return e->SetForbidden(TRUE); }, P::kForbidden, 1, 7},
      {"creation request type", [](ITaskExtra* e) { return e->SetCreationRequestType(2); }, P::kCreationRequestType,
       2, 8},
  };
  for (const Row& row : rows) {
    ClearRecords();
    ASSERT_EQ(row.set(Client()), S_OK) << row.label;
    ASSERT_EQ(Posted().size(), 1u) << row.label;
    EXPECT_EQ(Posted()[0].kind, "property") << row.label;
    EXPECT_EQ(Posted()[0].taskId, kTaskId) << row.label;
    EXPECT_EQ(Posted()[0].property, row.property) << row.label;
    EXPECT_EQ(Posted()[0].value, row.value) << row.label;
    EXPECT_EQ(events_->codes, std::vector<LONG>{row.code}) << row.label;
    // The event names the main object as the task, not the full object whose setter was called.
    EXPECT_EQ(events_->tasks, std::vector<ITask*>{reinterpret_cast<ITask*>(main_)}) << row.label;
    // The records are not cleared before this second call, so a count that stays at 1 proves that
    // it added nothing.
    ASSERT_EQ(row.set(Client()), S_OK) << row.label;
    EXPECT_EQ(Posted().size(), 1u) << row.label << ": same value again";
    EXPECT_EQ(events_->codes.size(), 1u) << row.label << ": same value again";
  }
  LONG type = 0;
  ASSERT_EQ(Client()->GetSpecialType(&type), S_OK);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(Client()->IsForbidden(), S_OK);
  EXPECT_EQ(main_->RefCount(), 1u) << "the event's task reference was given back";
}

// A temporary task, or a change whose command cannot be made, keeps the value
// and fires, but writes nothing.
TEST_F(TaskExtraTest, UnstoredChangesFireButPostNothing) {
  // This sets the bare flag and fires nothing, unlike SetTemporary, which fires code 3; so the
  // list below holds just the code of the special type.
  extra_->SetTemporaryFlag(true);
  ASSERT_EQ(Client()->SetSpecialType(5), S_OK);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(events_->codes, std::vector<LONG>{1});

  extra_->SetTemporaryFlag(false);
  maker_.failure = E_OUTOFMEMORY;
  // The caller still gets S_OK when no command can be made, so success here says that the value is
  // held in memory, not that it was stored.
  ASSERT_EQ(Client()->SetForbidden(TRUE), S_OK);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Client()->IsForbidden(), S_OK);
  EXPECT_EQ(events_->codes, (std::vector<LONG>{1, 7}));
}

// Without a main object three setters refuse; OpenOnComplete keeps the old
// value, the other two keep the new one.
TEST_F(TaskExtraTest, SettersThatNeedTheMainObjectRefuseWithoutIt) {
  platform::ComPtr<FullTestExtra> alone(NewExtra());
  // Here the main object is checked before the value is written, while the next two setters write
  // first and then fail. A caller that sees E_FAIL cannot conclude that the value is unchanged.
  ASSERT_EQ(alone->SetOpenOnComplete(TRUE), E_FAIL);
  EXPECT_EQ(alone->IsOpenOnComplete(), S_FALSE);
  ASSERT_EQ(alone->SetVipResourceEnableNecessary(TRUE), E_FAIL);
  EXPECT_EQ(alone->IsVipResourceEnableNecessary(), S_OK);
  ASSERT_EQ(alone->SetConsumedVipSize(9), E_FAIL);
  ULONGLONG size = 0;
  ASSERT_EQ(alone->GetConsumedVipSize(&size), S_OK);
  EXPECT_EQ(size, 9u);
  // Succeeds without a main object, yet the checks at the end show that it neither posts nor
  // fires.
  EXPECT_EQ(alone->SetSpecialType(2), S_OK);
  ITask* task = nullptr;
  EXPECT_EQ(alone->GetTask(&task), E_FAIL);
  EXPECT_EQ(alone->SetTemporary(TRUE), E_FAIL);
  EXPECT_EQ(alone->ForbidResourceSearchSource(1, 2), E_FAIL);
  EXPECT_TRUE(Posted().empty());
  EXPECT_TRUE(events_->codes.empty());
}

// The committed flag decides whether a task may become temporary. Once the flag is set the request
// is refused, and the refusal leaves the state as it was and fires no event.
TEST_F(TaskExtraTest, TemporaryIsRefusedForAStoredTaskAndLeavingItCreatesTheRows) {
  EXPECT_EQ(Client()->SetTemporary(TRUE), KRN_E_TASK_ALREADY_STORED);
  EXPECT_EQ(Client()->IsTemporary(), S_FALSE);

  main_->data.Flags &= ~TaskMainData::kCommitted;
  ASSERT_EQ(Client()->SetTemporary(TRUE), S_OK);
  EXPECT_EQ(Client()->IsTemporary(), S_OK);
  EXPECT_EQ(main_->storageRecords, 0);
  // Set by hand to stand for a basic record that was stored in the meantime; leaving the temporary
  // state then has to create the task's rows, once.
  main_->data.Flags |= TaskMainData::kCommitted;
  ASSERT_EQ(Client()->SetTemporary(FALSE), S_OK);
  EXPECT_EQ(main_->storageRecords, 1);
  EXPECT_EQ(events_->codes, (std::vector<LONG>{3, 3}));
  EXPECT_EQ(Client()->SetTemporary(TRUE), KRN_E_TASK_ALREADY_STORED);
  // The task is already not temporary, so this is accepted as no change: the event count stays at
  // the two real switches.
  EXPECT_EQ(Client()->SetTemporary(FALSE), S_OK);
  EXPECT_EQ(events_->codes.size(), 2u) << "no change, no event";
}

TEST_F(TaskExtraTest, ProductInfoAndOriginAreStoredWithoutEvent) {
  EXPECT_EQ(Client()->SetOrigin(nullptr), E_INVALIDARG);
  ASSERT_EQ(Client()->SetOrigin(u"web"), S_OK);
  ASSERT_EQ(Client()->SetOrigin(u"web"), S_OK);
  ASSERT_EQ(Client()->SetProductInfo(u"p"), S_OK);
  // Three calls were accepted but only two posted, because the second "web" equals the value
  // already held.
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[0].property, TaskFullProperty::kOrigin);
  EXPECT_EQ(Posted()[0].text, u"web");
  EXPECT_EQ(Posted()[1].property, TaskFullProperty::kProductInfo);
  EXPECT_TRUE(events_->codes.empty());
}

// ---- User data.

TEST_F(TaskExtraTest, UserDataKeepsIntegersAndTextsPerOwnerAndIsStored) {
  const GUID owner = platform::MakeGuid("{0C7B2E51-33A8-4D0F-B1E6-5A9F2C48D703}");
  const GUID stranger = platform::MakeGuid("{6A1D9F30-8E47-4B25-9C03-F27E1B5A4C68}");
  VARIANT value{};
  value.vt = VT_I4;
  value.lVal = 7;
  ASSERT_EQ(Client()->SetUserData(&owner, u"count", &value), S_OK);
  VARIANT text{};
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"hello");
  ASSERT_EQ(Client()->SetUserData(&owner, u"note", &text), S_OK);
  // Freed before the value is read back, so the task must have made its own copy of the text.
  SysFreeString(text.bstrVal);

  VARIANT out{};
  ASSERT_EQ(Client()->GetUserData(&owner, u"count", &out), S_OK);
  // A 32-bit integer comes back as a 64-bit one, so a caller must look at vt and not expect the
  // type it put in.
  EXPECT_EQ(out.vt, VT_I8);
  EXPECT_EQ(out.llVal, 7);
  ASSERT_EQ(Client()->GetUserData(&owner, u"note", &out), S_OK);
  ASSERT_EQ(out.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(out.bstrVal, SysStringLen(out.bstrVal)), u"hello");
  // The text handed out belongs to the caller, who has to free it.
  SysFreeString(out.bstrVal);

  EXPECT_EQ(Client()->GetUserData(&stranger, u"count", &out), E_FAIL);
  EXPECT_EQ(Client()->GetUserData(&owner, u"missing", &out), E_FAIL);
  VARIANT real{};
  real.vt = VT_R8;
  real.dblVal = 1.5;
  // Only integers and texts are shown to be accepted; a floating-point value is refused and, as
  // the count below proves, not posted.
  EXPECT_EQ(Client()->SetUserData(&owner, u"ratio", &real), E_INVALIDARG);
  EXPECT_EQ(Client()->SetUserData(nullptr, u"x", &value), E_INVALIDARG);

  ASSERT_EQ(Posted().size(), 2u) << "each accepted value stores the whole dictionary";
  const std::string& blob = Posted()[1].blob;
  EXPECT_NE(blob.find("UserData"), std::string::npos);
  EXPECT_NE(blob.find("{0C7B2E51-33A8-4D0F-B1E6-5A9F2C48D703}"), std::string::npos);
  // This is 7 in bencoding. It was set by the first call but is looked for in the second command's
  // blob, which shows that a later write carries the earlier entries too.
  EXPECT_NE(blob.find("i7e"), std::string::npos);
  EXPECT_TRUE(events_->codes.empty());
}

// ---- Values held for the engine task.

// Ext statistics and priority levels wait for the engine task and go once;
// the download strategy, ext info and accelerate text go with every new
// engine task; the stop reason joins the ext info before a stop.
TEST_F(TaskExtraTest, EngineValuesWaitForTheEngineTaskAndGoOnce) {
  ASSERT_EQ(Client()->SetTaskExtStat(u"speed", u"9", 2), S_OK);
  ASSERT_EQ(Client()->SetTaskPriorityLevel(1, 3), S_OK);
  ASSERT_EQ(Client()->Accelerate(u"cert"), S_OK);
  ASSERT_EQ(Client()->SetDownloadStrategy(4), S_OK);
  ASSERT_EQ(Client()->SetTaskExtInfo(u"A", FALSE), S_OK);
  // TRUE appends to the text already held instead of replacing it, which gives "A,B" below.
  ASSERT_EQ(Client()->SetTaskExtInfo(u"B", TRUE), S_OK);
  ASSERT_EQ(Client()->SetOrigin(u"web"), S_OK);
  EXPECT_TRUE(engine_.calls.empty()) << "no engine task yet";

  // The id has to be attached before the notification, since each pushed call carries it, here as
  // the leading 77.
  main_->AttachEngineTask(kEngineTaskId);
  extra_->OnEngineTaskCreated();
  // The order is that of the push, not of the setters: the origin was set last but stands ahead of
  // A and B, because the ext info is put together when it is sent. Its parentid is the task id 42.
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"77 downloadstrategy 4",
                                                     "77 extinfo parentid=42,taskorigin=web,A,B",
                                                     "77 extstat 2 speed=9", "77 accelerate cert",
                                                     "77 priority 1=3"}));
  ClearRecords();
  // A second engine task gets the strategy, ext info and accelerate text again, while the ext
  // statistic and the priority were used up by the first push.
  extra_->OnEngineTaskCreated();
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"77 downloadstrategy 4",
                                                     "77 extinfo parentid=42,taskorigin=web,A,B",
                                                     "77 accelerate cert"}));

  ClearRecords();
  extra_->data.StopReason = 5;
  extra_->PushTaskExtInfo();
  // With an engine task present the value is sent at once instead of being held.
  ASSERT_EQ(Client()->SetTaskExtStat(u"k", u"v", 0), S_OK);
  // Null is passed on as an empty text, so the recorded call ends right after the space.
  ASSERT_EQ(Client()->Accelerate(nullptr), S_OK);
  // The same strategy as before, so no call for it appears in the expected list.
  ASSERT_EQ(Client()->SetDownloadStrategy(4), S_OK);
  extra_->ApplyTaskStrategyToEngine();
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"77 extinfo parentid=42,taskorigin=web,stopreason=forbidden,A,B",
                                      "77 extstat 0 k=v", "77 accelerate ",
                                      "77 taskstrategy " + std::to_string(~uint32_t{0x6})}));
  EXPECT_EQ(Client()->ForbidResourceSearchSource(1, 2), E_FAIL) << "the engine task exists";
}

// ---- Channel sizes.

// Totals are base + run; a finished engine state folds the run into the base
// and stores even when not asked to, and a second answer in that state must
// not fold the same bytes again.
TEST_F(TaskExtraTest, ChannelSizesFoldFinishedRunsOnceAndStore) {
  extra_->SetChannelReceiveSizes({100, 200, 300, 400, 500, 600, 700});
  extra_->UpdateChannelReceiveSizes(Answer(kEngineStateDownloading, 10, 20, 30, 40, 70), FALSE);
  // Base plus run per channel: 100 + 10 = 110 up to 700 + 70 = 770. Entries 4 and 5 stay at 500
  // and 600, as the answer carries nothing for them.
  CTaskExtra::ChannelSizes running{110, 220, 330, 440, 500, 600, 770};
  EXPECT_EQ(extra_->GetTotalReceiveSizes(), running);
  EXPECT_EQ(extra_->GetBaseReceiveSizes()[0], 100u);
  EXPECT_TRUE(Posted().empty());

  extra_->UpdateChannelReceiveSizes(Answer(kEngineStateDownloading, 10, 20, 30, 40, 70), TRUE);
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, "blockinfo");
  EXPECT_EQ(Posted()[0].totals, running);

  // The first pass moves the run into the base, 100 + 10 = 110. The second repeats the same 10
  // bytes; folding them again would give 120.
  for (int answer = 0; answer < 2; ++answer) {
    extra_->UpdateChannelReceiveSizes(Answer(kEngineStateFinished, 10, 20, 30, 40, 70), FALSE);
    EXPECT_EQ(extra_->GetTotalReceiveSizes(), running) << "answer " << answer;
    EXPECT_EQ(extra_->GetBaseReceiveSizes(), running) << "answer " << answer;
  }
  // One command from the explicit request and one from each finished answer, even the one that
  // brought no new bytes.
  EXPECT_EQ(Posted().size(), 3u);
  // The engine's count rose from 10 to 15 and 10 are already in the base, so 5 are added: 110 + 5
  // = 115.
  extra_->UpdateChannelReceiveSizes(Answer(kEngineStateStopped, 15, 20, 30, 40, 70), FALSE);
  EXPECT_EQ(extra_->GetTotalReceiveSizes()[0], 115u) << "only the new bytes count";

  ClearRecords();
  extra_->SetTemporaryFlag(true);
  extra_->UpdateChannelReceiveSizes(Answer(kEngineStateFinished, 15, 20, 30, 40, 70), TRUE);
  EXPECT_TRUE(Posted().empty()) << "a temporary task stores nothing";
}

TEST_F(TaskExtraTest, ResetStatisticsZeroesSizesAndTheFailureCodeInMemory) {
  extra_->SetChannelReceiveSizes({1, 2, 3, 4, 5, 6, 7});
  // Returns 1 when the code changed and 0 when it did not, so the result must not be read as an
  // HRESULT.
  EXPECT_EQ(extra_->SetFailureErrorCode(9), 1u);
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].property, TaskFullProperty::kFailureErrorCode);
  EXPECT_EQ(extra_->SetFailureErrorCode(9), 0u);
  extra_->ResetStatistics();
  EXPECT_EQ(extra_->GetTotalReceiveSizes(), CTaskExtra::ChannelSizes{});
  EXPECT_EQ(extra_->GetBaseReceiveSizes(), CTaskExtra::ChannelSizes{});
  ULONG code = 1;
  ASSERT_EQ(Client()->GetFailureErrorCode(&code), S_OK);
  EXPECT_EQ(code, 0u);
  // The count is still that of the first SetFailureErrorCode: the reset posts nothing by itself.
  EXPECT_EQ(Posted().size(), 1u);
}

// ---- Proxies.

// A proxy the engine-wide proxy refuses is kept and stored, and the caller
// learns of the refusal.
TEST_F(TaskExtraTest, ARefusedProxyReachesTheCaller) {
  FakeProxyDriver otherTask{8};
  // Built on the same engine-wide setting as extra_, so the proxy it applies first stands in the
  // way of the one this task sets later.
  CTaskProxyTable other(&otherTask, engineProxy_.setting);
  auto theirs = MakeProxy(1, u"socks", 1080);
  other.SetProxy(0x1, theirs.Get());
  ASSERT_EQ(other.ApplyToEngine(), S_OK);

  main_->AttachEngineTask(kEngineTaskId);
  auto mine = MakeProxy(2, u"corp", 8080);
  EXPECT_EQ(Client()->SetProxy(0x1, mine.Get()), KRN_E_INVALID_STATE);
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0].kind, "proxy");
  EXPECT_EQ(events_->codes, std::vector<LONG>{0});
  IProxyInfo* found = nullptr;
  // The mask covers two bits, though a proxy was set under 0x1 alone; one match is enough to find
  // it.
  ASSERT_EQ(Client()->GetProxy(0x3, &found), S_OK);
  ULONG type = 0;
  found->GetProxyType(&type);
  EXPECT_EQ(type, 2u);
  found->Release();

  // Gives up the other task's hold on the shared setting, after which a proxy from this task is
  // accepted.
  other.OnEngineTaskDeleted();
  auto next = MakeProxy(2, u"corp2", 8080);
  EXPECT_EQ(Client()->SetProxy(0x1, next.Get()), S_OK);
  EXPECT_EQ(Client()->SetProxy(0x1, next.Get()), S_OK);
  EXPECT_EQ(Posted().size(), 2u) << "the same proxy again stores nothing";
}

TEST_F(TaskExtraTest, ProxyMasksOutsideTheTableAreRefused) {
  IProxyInfo* found = nullptr;
  EXPECT_EQ(Client()->GetProxy(0, &found), E_INVALIDARG);
  EXPECT_EQ(Client()->GetProxy(1024, &found), E_INVALIDARG);
  // A mask that is valid but has no proxy gives E_FAIL, whereas a mask out of range gives
  // E_INVALIDARG; found stays null in both cases.
  EXPECT_EQ(Client()->GetProxy(1, &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
}

// ---- Socket-connect record.

TEST_F(TaskExtraTest, SocketConnectInfoIsHandedOutAsCopies) {
  TaskSocketConnectRecord record{};
  BYTE* data = nullptr;
  ULONG size = 0;
  EXPECT_EQ(Client()->GetSocketConnectInfo(&record, &data, &size), S_FALSE);
  EXPECT_EQ(Client()->ReleaseSocketConnectInfo(nullptr), S_OK);

  TaskSocketConnectRecord given{};
  for (size_t i = 0; i < sizeof(given.bytes); ++i) given.bytes[i] = static_cast<BYTE>(i);
  const BYTE block[] = {'a', 'b', 'c'};
  ASSERT_EQ(Client()->SetSocketConnectInfo(&given, block, 3), S_OK);
  given.bytes[0] = 0xFF;  // the kernel keeps its own copy
  ASSERT_EQ(Client()->GetSocketConnectInfo(&record, &data, &size), S_OK);
  EXPECT_EQ(record.bytes[0], 0);
  // The pattern wraps every 256 bytes, so byte 627 holds 627 - 512 = 115.
  EXPECT_EQ(record.bytes[627], static_cast<BYTE>(627));
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(data, block, 3), 0);
  // data still points to the block from the call above. Refusing a pointer that is set keeps that
  // block from being lost before the release on the next line.
  EXPECT_EQ(Client()->GetSocketConnectInfo(&record, &data, &size), E_INVALIDARG) << "*data must be null";
  EXPECT_EQ(Client()->ReleaseSocketConnectInfo(data), S_OK);

  extra_->ClearEngineData();
  // Needed for the check below: with the old pointer left in place the call would be refused as a
  // bad argument instead of reporting that no record is held.
  data = nullptr;
  EXPECT_EQ(Client()->GetSocketConnectInfo(&record, &data, &size), S_FALSE);
}

// ---- References.

// A client holding only the full object keeps its main object alive; the
// last release frees both (the sanitizers see a leak or a use after free).
TEST_F(TaskExtraTest, AClientOfTheFullObjectHoldsItsMainObject) {
  ITaskExtra* client = nullptr;
  ASSERT_EQ(extra_->QueryInterface(IID_ITaskExtra, reinterpret_cast<void**>(&client)), S_OK);
  EXPECT_EQ(extra_->RefCount(), 2u);
  // One reference is from basic_ and one was taken on the client's behalf when it received the
  // full object.
  EXPECT_EQ(main_->RefCount(), 2u);
  void* self = nullptr;
  ASSERT_EQ(extra_->QueryInterface(IID_NULL, &self), S_OK);
  // Since no reference came with this pointer, it must not be released.
  EXPECT_EQ(self, static_cast<CTaskExtra*>(extra_));
  EXPECT_EQ(extra_->RefCount(), 2u) << "the null id adds no reference";

  EXPECT_FALSE(extra_->IsReleasable()) << "a client holds it";

  basic_->SetMain(nullptr);
  EXPECT_EQ(main_->RefCount(), 1u);
  ITask* task = nullptr;
  ASSERT_EQ(client->GetTask(&task), S_OK);
  EXPECT_EQ(task, reinterpret_cast<ITask*>(main_));
  // Returns the reference that GetTask added. The main object now lives only through the client of
  // the full object.
  main_->Release();
  // The counter is shared by the whole process, so the exact 1 holds only if earlier tests have
  // freed their full objects.
  EXPECT_EQ(CTaskExtra::GetLiveTaskFullDataCount(), 1);
  // Frees both objects, so main_ and extra_ dangle from here on. TearDown does not touch them,
  // because basic_ no longer has a main object.
  client->Release();
  EXPECT_EQ(CTaskExtra::GetLiveTaskFullDataCount(), 0);
}

// Only a stored, unlocked full object that nobody else holds may be let go.
TEST_F(TaskExtraTest, ReleasableOnlyWhenStoredUnlockedAndUnheld) {
  EXPECT_TRUE(extra_->IsReleasable());
  // Each row breaks one condition and then restores it, so a false result can be traced to that
  // condition alone; the check after the loop confirms that everything was restored.
  struct Row {
    const char* label;
    std::function<void()> change;
    std::function<void()> undo;
  } rows[] = {
      {"temporary", [&] { extra_->SetTemporaryFlag(true); }, [&] { extra_->SetTemporaryFlag(false); }},
      {"pre-download", [&] { extra_->SetPreDownloadFlag(true); }, [&] { extra_->SetPreDownloadFlag(false); }},
      {"not committed", [&] { main_->data.Flags &= ~TaskMainData::kCommitted; },
       [&] { main_->data.Flags |= TaskMainData::kCommitted; }},
      {"cache lock level 2", [&] { main_->data.CacheLockLevel = 2; }, [&] { main_->data.CacheLockLevel = 0; }},
  };
  for (const Row& row : rows) {
    row.change();
    EXPECT_FALSE(extra_->IsReleasable()) << row.label;
    row.undo();
  }
  EXPECT_TRUE(extra_->IsReleasable());
}

// The task manager's own maker stores a task's proxies with the proxy
// column's statement for that task; without it they were kept in memory only.
TEST_F(TaskExtraTest, TheStoredMakerWritesTheProxyColumn) {
  auto proxy = MakeProxy(2, u"corp", 8080);
  ASSERT_EQ(Client()->SetProxy(0x1, proxy.Get()), S_OK);
  CStoredTaskPropertyCommandMaker maker;
  CTaskPropertyCommandMaker::CommandPtr command;
  // Calls the maker directly with the full object, from which it takes the proxies; the fixture's
  // own maker is not involved here.
  ASSERT_EQ(maker.MakeProxyCommand(kTaskId, *extra_, command), S_OK);
  // The command is not run. Its concrete type shows which statement was chosen, and its task id
  // shows which row it is meant for.
  auto* proxyCommand = dynamic_cast<CSetTaskProxyCommand*>(command.get());
  ASSERT_NE(proxyCommand, nullptr);
  EXPECT_EQ(proxyCommand->GetTaskId(), kTaskId);
}

}  // namespace
}  // namespace tessary::test
