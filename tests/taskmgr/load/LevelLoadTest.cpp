// Raising tasks to the main and full levels against a real task database in
// the test's folder: which statements a load posts, how stored columns
// become fields, the reports of loaded and deferred tasks, and how many rows
// one owning-thread message handles.

#include <map>
#include <string>
#include <vector>

#include "foundation/event/TaskEvents.h"
#include "task/CTaskT.h"
#include "task/channel/TaskBlockList.h"
#include "taskmgr/CLoadPlan.h"
#include "taskmgr/CLoadReporter.h"
#include "taskmgr/CTaskRowReader.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"
#include "tests/taskmgr/load/LoadDbFixture.h"
#include "tests/taskmgr/load/LoadTestTypes.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

// A u32 as the little-endian hex of an SQL blob literal.
std::string HexOf(uint32_t value) {
  return HexOfBytes({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                     static_cast<uint8_t>(value >> 24)});
}

uint64_t IdOf(CTask* main) { return main->GetBasic()->GetTaskId(); }

// A type whose tasks own file rows, as Bt tasks do: it counts each task's
// file rows and logs what a task had when it was finished.
class FileOwningRowReader final : public CTaskRowReader {
 public:
  struct Finished {
    uint64_t id;
    LoadStep step;
    size_t files;
    bool operator==(const Finished&) const = default;
  };
  explicit FileOwningRowReader(TestRowReader& objects) : objects_(objects) {}
  HRESULT CreateMain(CTaskBasic* basic, platform::ComPtr<CTask>& main) override {
    return objects_.CreateMain(basic, main);
  }
  HRESULT CreateFull(CTask* main, platform::ComPtr<CTaskExtra>& full) override {
    return objects_.CreateFull(main, full);
  }
  size_t GetMainColumnCount() const override { return 4; }
  size_t GetFullColumnCount() const override { return 4; }
  void ReadMainColumns(CTask*, const QzGlobal::CStorageValueVector&, size_t& column) override { column += 4; }
  HRESULT ReadFullColumns(CTaskExtra*, const QzGlobal::CStorageValueVector&, size_t& column) override {
    column += 4;
    return S_OK;
  }
  LoadKind GetOwnedRowKind() const override { return kLoadKindBtFile; }
  void ReadOwnedRow(CTask* main, LoadStep, const QzGlobal::CStorageValueVector&) override { ++files_[IdOf(main)]; }
  void FinishOwnedRows(CTask* main, LoadStep step) override {
    finished.push_back({IdOf(main), step, files_[IdOf(main)]});
    files_.erase(IdOf(main));
  }

  std::vector<Finished> finished;

 private:
  TestRowReader& objects_;
  std::map<uint64_t, size_t> files_;
};

// Records the ids reported, in order, and the results of Complete.
class RecordingLoadCallback final : public UncountedSink<ITaskMgrLoadTaskCallback> {
 public:
  HRESULT ItemLoaded(ITaskMgr*, ULONG cookie, ITask* task) override {
    EXPECT_EQ(cookie, 9u);
    void* main = nullptr;
    if (task == nullptr || FAILED(task->QueryInterface(IID_NULL, &main))) {
      loaded.push_back(0);  // a report without a loaded task
      return S_OK;
    }
    loaded.push_back(IdOf(static_cast<CTask*>(main)));
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(cookie, 9u);
    completions.push_back(result);
    return S_OK;
  }

  std::vector<uint64_t> loaded;
  std::vector<HRESULT> completions;
};

// Records the tasks that ITaskEvent::OnLoaded announces.
class LoadedEventSink final : public UncountedSink<ITaskEvent> {
 public:
  HRESULT OnSavePathChanged(ITask*) override { return S_OK; }
  HRESULT OnNameChanged(ITask*) override { return S_OK; }
  HRESULT OnDescriptionChanged(ITask*) override { return S_OK; }
  HRESULT OnExtraPropertyChanged(ITask*, LONG) override { return S_OK; }
  HRESULT OnCacheLockLevelChanged(ITask*) override { return S_OK; }
  HRESULT OnPreStarted(ITask*) override { return S_OK; }
  HRESULT OnPreStopped(ITask*) override { return S_OK; }
  HRESULT OnLoaded(ITask* task) override {
    void* main = nullptr;
    EXPECT_EQ(task->QueryInterface(IID_NULL, &main), S_OK);
    loaded.push_back(IdOf(static_cast<CTask*>(main)));
    return S_OK;
  }
  HRESULT OnAdditionFlagChanged(ITask*, LONG) override { return S_OK; }

  std::vector<uint64_t> loaded;
};

class LevelLoadTest : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    p2spTask_ = TableNamed("P2spTask");
    ASSERT_FALSE(p2spTask_.empty());
    taskMgr_.SetRowReader(TT_P2sp, &reader_);
    taskMgr_.SetRowReader(TT_Bt, &btReader_);
  }
  void TearDown() override {
    taskMgr_.SetRowReader(TT_P2sp, nullptr);
    taskMgr_.SetRowReader(TT_Bt, nullptr);
    LoadDbFixture::TearDown();
  }

  // A stored P2sp task with the given TaskBase columns, and its basic task
  // in the cache.
  CTaskBasic* StoreP2sp(uint64_t id, const std::string& columns = "", const std::string& values = "") {
    db_.Exec("INSERT INTO " + taskBase_ + "(TaskId,Type,Status" + columns + ") VALUES(" + std::to_string(id) +
             ",1,7" + values + ")");
    db_.Exec("INSERT INTO " + p2spTask_ + "(TaskId) VALUES(" + std::to_string(id) + ")");
    return CacheBasic(id, TT_P2sp);
  }
  CTaskBasic* CacheBasic(uint64_t id, uint8_t type) {
    platform::ComPtr<CTaskBasic> task;
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    task->SetTaskId(id);
    task->SetTypeField(type);
    task->SetStatusField(TS_Stopped);
    EXPECT_TRUE(taskMgr_.RegisterTask(task.Get()));
    return task.Get();
  }
  HRESULT Load(std::vector<CTaskBasic*> tasks, ULONG level, RecordingLoadCallback& callback) {
    std::vector<ITaskBasic*> interfaces(tasks.begin(), tasks.end());
    return taskMgr_.LoadTaskAsync(interfaces.data(), static_cast<ULONG>(interfaces.size()), level, &callback, 9);
  }
  void Wait(RecordingLoadCallback& callback) {
    ASSERT_TRUE(platform::RunUntil([&] { return !callback.completions.empty(); }, kLoadPumpTimeoutMs));
  }
  // A stored Bt task with `files` file rows, and its basic task in the cache.
  CTaskBasic* StoreBt(uint64_t id, int files) {
    db_.Exec("INSERT INTO " + taskBase_ + "(TaskId,Type,Status) VALUES(" + std::to_string(id) + ",2,7)");
    db_.Exec("INSERT INTO " + TableNamed("BtTask") + "(TaskId) VALUES(" + std::to_string(id) + ")");
    for (int index = 0; index < files; ++index) {
      db_.Exec("INSERT INTO " + TableNamed("BtFile") + "(BtTaskId,FileIndex,Download) VALUES(" + std::to_string(id) +
               "," + std::to_string(index) + ",1)");
    }
    return CacheBasic(id, TT_Bt);
  }
  LoadTestTask* MainOf(CTaskBasic* task) { return static_cast<LoadTestTask*>(task->GetMain()); }

  std::string p2spTask_;
  TestRowReader reader_{&taskMgr_};
  FileOwningRowReader btReader_{reader_};
  RecordingLoadCallback callback_;
};

// Reports into a list, for the plans made without a command.
class ListReporter final : public CLoadReporter {
 public:
  void OnTaskLoaded(CTask* main) override { reported.push_back(IdOf(main)); }
  void OnComplete(HRESULT) override {}
  std::vector<uint64_t> reported;
};

TEST_F(LevelLoadTest, PlansOneStatementPerTypeAndStepWithTheIdsInline) {
  CTaskBasic* p5 = CacheBasic(5, TT_P2sp);
  CTaskBasic* p7 = CacheBasic(7, TT_P2sp);
  CTaskBasic* p9 = CacheBasic(9, TT_P2sp);
  CTaskBasic* bt = CacheBasic(11, TT_Bt);
  CTaskBasic* group = CacheBasic(12, TT_Group);
  CTaskBasic* mainP2sp = StoreP2sp(13);
  mainP2sp->SetMain(new LoadTestTask);
  CTaskBasic* unknownType = CacheBasic(14, 6);
  struct Case {
    const char* label;
    std::vector<CTaskBasic*> tasks;
    ULONG level;
    std::vector<int32_t> statements;
    std::vector<std::u16string> idLists;  // per statement; empty for the one-id form
  };
  const Case cases[] = {
      {"one task: the one-id form", {p5}, 0, {30}, {u""}},
      {"several tasks: one list statement, ids in the asked order", {p9, p5, p7}, 0, {31}, {u"9,5,7"}},
      {"basic to full reads main and full columns", {p5}, 1, {34}, {u""}},
      {"a main-level task needs only its full columns", {mainP2sp}, 1, {32}, {u""}},
      {"types in type order, owned rows after their type's task rows",
       {bt, p7, group, p5},
       1,
       {35, 40, 46, 58},
       {u"7,5", u"", u"", u""}},
      {"null entries and unknown types are passed over", {nullptr, unknownType, p5}, 0, {30}, {u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ListReporter reporter;
    CLoadPlan plan(taskMgr_, c.tasks, c.level, reporter);
    std::vector<int32_t> statements;
    std::vector<std::u16string> idLists;
    for (const auto& parameter : plan.parameters) {
      statements.push_back(parameter->GetStatementId());
      const char16_t* ids = parameter->GetTextParameter(1);
      idLists.push_back(ids != nullptr ? ids : u"");
      if (ids == nullptr) {
        EXPECT_EQ(parameter->Values().GetInt64(0),
                  static_cast<int64_t>(parameter->TakeTasks()->GetTasks()[0]->GetTaskId()));
      }
    }
    EXPECT_EQ(statements, c.statements);
    EXPECT_EQ(idLists, c.idLists);
    EXPECT_TRUE(reporter.reported.empty());
  }
  // Marks are held only while a plan's parameters live.
  EXPECT_EQ(p5->GetFlags() & (CTaskBasic::kLoadingMainMark | CTaskBasic::kLoadingFullMark), 0);
}

TEST_F(LevelLoadTest, LoadedTasksAreReportedAtOnceAndMarkedOnesWait) {
  CTaskBasic* loaded = StoreP2sp(21);
  loaded->SetMain(new LoadTestTask);
  CTaskBasic* basic = CacheBasic(22, TT_P2sp);
  ListReporter reporter;
  CLoadPlan first(taskMgr_, std::vector<CTaskBasic*>{basic}, 0, reporter);
  EXPECT_NE(basic->GetFlags() & CTaskBasic::kLoadingMainMark, 0);
  CLoadPlan second(taskMgr_, std::vector<CTaskBasic*>{loaded, basic}, 0, reporter);
  EXPECT_EQ(reporter.reported, std::vector<uint64_t>{21});
  ASSERT_EQ(second.deferred.size(), 1u);
  EXPECT_EQ(second.deferred[0].task.Get(), basic);
  EXPECT_TRUE(second.parameters.empty());
}

TEST_F(LevelLoadTest, ArgumentsAreChecked) {
  CTaskBasic* task = CacheBasic(31, TT_P2sp);
  ITaskBasic* withNull[] = {task, nullptr};
  EXPECT_EQ(taskMgr_.LoadTaskAsync(nullptr, 1, 0, &callback_, 9), E_POINTER);
  EXPECT_EQ(taskMgr_.LoadTaskAsync(withNull, 0, 0, &callback_, 9), E_INVALIDARG);
  EXPECT_EQ(taskMgr_.LoadTaskAsync(withNull, 2, 0, &callback_, 9), E_INVALIDARG);
  EXPECT_TRUE(callback_.completions.empty());
  EXPECT_EQ(task->GetLoadLevel(), 0u);
}

TEST_F(LevelLoadTest, AnAlreadyLoadedTaskCompletesDuringTheCall) {
  CTaskBasic* task = StoreP2sp(41);
  task->SetMain(new LoadTestTask);
  EXPECT_EQ(Load({task}, 0, callback_), S_FALSE);
  EXPECT_EQ(callback_.loaded, std::vector<uint64_t>{41});
  EXPECT_EQ(callback_.completions, std::vector<HRESULT>{S_OK});
}

// Each common column's rule, read from a stored row at the full level; the
// type reader's first and last columns show the column count is right.
TEST_F(LevelLoadTest, StoredColumnsBecomeTheFieldsOfBothObjects) {
  CTaskBasic* task = StoreP2sp(
      51,
      ",SavePath,Name,Description,TotalReceiveValidSize,TotalSendSize,ResourceSize,FileCreated,AdditionFlag,"
      "CreationTime,CompletionTime,DownloadingPeriod,RemovingToRecycleTime,TotalReceiveSize,TotalUploadSize,Url,"
      "FailureErrorCode,OpenOnComplete,SpecialType,OriginReceiveSize,FreeDcdnReceiveSize,ConsumedVipSize,Forbidden,"
      "CreationRequestType,ProductInfo,Origin,StatisticsReferenceUrlCodePage",
      ",'/d','n','desc',500,40,900,1,7,11,12,13,-1,300,60,'http://u',5,1,3,70,80,90,1,4,'pi','or',936");
  CTaskBasic* noUpload = StoreP2sp(52, ",TotalSendSize,TotalUploadSize,TotalReceiveSize", ",40,0,800");
  ASSERT_EQ(Load({task, noUpload}, 1, callback_), S_OK);
  Wait(callback_);
  EXPECT_EQ(callback_.completions, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(callback_.loaded, (std::vector<uint64_t>{51, 52}));
  ASSERT_EQ(task->GetLoadLevel(), 2u);
  const LoadTestTask* main = MainOf(task);
  EXPECT_EQ(main->data.SavePath.substr(0, 2), u"/d");
  EXPECT_EQ(main->data.Name, u"n");
  EXPECT_EQ(main->data.Description, u"desc");
  EXPECT_EQ(main->data.TotalReceiveValidSize, 500u);
  EXPECT_EQ(main->data.TotalReceiveSize, 500u) << "raised to the valid size";
  EXPECT_EQ(main->data.TotalSendSize, 60u) << "a non-zero upload size wins";
  EXPECT_EQ(main->data.ResourceSize, 900u);
  EXPECT_EQ(main->data.Flags, TaskMainData::kFileCreated | TaskMainData::kCommitted);
  EXPECT_EQ(main->GetAdditionalFlags(), 3u);
  EXPECT_EQ(main->data.CreationTime, 11u);
  EXPECT_EQ(main->data.CompletionTime, 12u);
  EXPECT_EQ(main->data.DownloadingPeriod, 13u);
  EXPECT_EQ(main->data.RemovingToRecycleTime, 0u) << "stored -1 is no recycle time";
  EXPECT_EQ(main->url, u"http://u");
  auto* full = static_cast<TestTaskExtra*>(task->GetExtra());
  EXPECT_EQ(full->data.FailureErrorCode, 5u);
  EXPECT_EQ(full->data.Flags, TaskFullData::kOpenOnComplete | TaskFullData::kForbidden);
  EXPECT_EQ(full->data.SpecialType, 3);
  EXPECT_EQ(full->GetTotalReceiveSizes().front(), 70u);
  EXPECT_EQ(full->GetTotalReceiveSizes().back(), 80u);
  EXPECT_EQ(full->data.ConsumedVipSize, 90u);
  EXPECT_EQ(full->data.CreationRequestType, 4u);
  EXPECT_EQ(full->data.ProductInfo, u"pi");
  EXPECT_EQ(full->data.Origin, u"or");
  EXPECT_EQ(reader_.lastFullColumn[51], 936);
  EXPECT_EQ(MainOf(noUpload)->data.TotalSendSize, 40u) << "an upload size of 0 keeps the send size";
  EXPECT_EQ(MainOf(noUpload)->data.TotalReceiveSize, 800u);
  EXPECT_EQ(task->GetFlags() & (CTaskBasic::kLoadingMainMark | CTaskBasic::kLoadingFullMark), 0);
}

// Main first, then full: the second load reads only the full columns, and
// the main object and its fields stay.
TEST_F(LevelLoadTest, AMainLevelTaskIsRaisedToFullInPlace) {
  CTaskBasic* task = StoreP2sp(61, ",Name,StatisticsReferenceUrlCodePage", ",'kept',65001");
  ASSERT_EQ(Load({task}, 0, callback_), S_OK);
  Wait(callback_);
  ASSERT_EQ(task->GetLoadLevel(), 1u);
  LoadTestTask* main = MainOf(task);
  main->data.Name = u"changed in memory";
  RecordingLoadCallback second;
  ASSERT_EQ(Load({task}, 1, second), S_OK);
  Wait(second);
  EXPECT_EQ(second.loaded, std::vector<uint64_t>{61});
  ASSERT_EQ(task->GetLoadLevel(), 2u);
  EXPECT_EQ(MainOf(task), main);
  EXPECT_EQ(main->data.Name, u"changed in memory");
  EXPECT_EQ(reader_.lastFullColumn[61], 65001);
}

// Records what ITaskBasic::Load reports: the task, result and cookie of
// each completion.
class RecordingTaskLoadCallback final : public UncountedSink<ITaskBasicLoadCallback> {
 public:
  HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) override {
    completions.push_back({task, result, cookie});
    return S_OK;
  }
  struct Completion {
    ITaskBasic* task;
    HRESULT result;
    ULONG cookie;
    bool operator==(const Completion&) const = default;
  };
  std::vector<Completion> completions;
};

// ITaskBasic::Load raises the one task and reports once to its callback;
// level 0 stops at the main object, any other level goes to full, and a
// task already there completes during the call with S_FALSE.
TEST_F(LevelLoadTest, ATasksOwnLoadRaisesItAndCallsItsCallbackOnce) {
  CTaskBasic* task = StoreP2sp(71);
  RecordingTaskLoadCallback callback;
  using Completions = std::vector<RecordingTaskLoadCallback::Completion>;
  ASSERT_EQ(task->Load(0, &callback, 5), S_OK);
  EXPECT_TRUE(callback.completions.empty()) << "a load from storage cannot have ended yet";
  ASSERT_TRUE(platform::RunUntil([&] { return !callback.completions.empty(); }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.completions, (Completions{{task, S_OK, 5}}));
  EXPECT_EQ(task->GetLoadLevel(), 1u);

  ASSERT_EQ(task->Load(7, &callback, 6), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return callback.completions.size() == 2; }, kLoadPumpTimeoutMs));
  EXPECT_EQ(callback.completions.back(), (RecordingTaskLoadCallback::Completion{task, S_OK, 6}));
  EXPECT_EQ(task->GetLoadLevel(), 2u);

  EXPECT_EQ(task->Load(1, &callback, 8), S_FALSE);
  EXPECT_EQ(callback.completions.back(), (RecordingTaskLoadCallback::Completion{task, S_OK, 8}));
  EXPECT_EQ(callback.completions.size(), 3u);

  CTaskBasic* other = StoreP2sp(72);
  ASSERT_EQ(other->Load(1, nullptr, 0), S_OK) << "without a callback the load still runs";
  EXPECT_TRUE(platform::RunUntil([&] { return other->GetLoadLevel() == 2; }, kLoadPumpTimeoutMs));
}

// The Proxy column's entries become the full object's proxies; an entry
// whose size is below its head or past the blob's end is read no further.
TEST_F(LevelLoadTest, TheProxyColumnIsReadUpToADamagedEntry) {
  std::vector<uint8_t> record;
  ASSERT_EQ(MakeProxy(2, u"proxy.example", 8080)->Serialize(record), S_OK);
  std::string entry = HexOf(static_cast<uint32_t>(record.size() + 8)) + HexOf(1);
  entry += HexOfBytes(record);
  struct Case {
    const char* label;
    std::string blob;
    bool proxy;
  };
  const Case cases[] = {
      {"one whole entry", entry, true},
      {"a whole entry, then one whose size is below its head", entry + HexOf(0) + HexOf(2) + "FFFF", true},
      {"an entry whose size runs past the end", HexOf(0x7FFFFFFF) + HexOf(1) + "AABB", false},
      {"a head cut short", HexOf(8), false},
  };
  uint64_t id = 101;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTaskBasic* task = StoreP2sp(id++, ",Proxy", ",X'" + c.blob + "'");
    RecordingLoadCallback callback;
    ASSERT_EQ(Load({task}, 1, callback), S_OK);
    Wait(callback);
    ASSERT_EQ(task->GetLoadLevel(), 2u);
    EXPECT_EQ(task->GetExtra()->GetProxyTable().GetProxy(1) != nullptr, c.proxy);
  }
}

// The block list and the user data come back with the full object; a
// damaged block list is dropped whole and damaged user data leaves none.
TEST_F(LevelLoadTest, BlockListAndUserDataComeBackWithTheFullObject) {
  const std::vector<TaskBlockItem> blocks = {{0, 4096, 0}, {4096, 9000, 2}};
  const std::string userData = "d8:UserDatad38:{00000000-0000-0000-0000-000000000001}d4:Seeni7eeee";
  const std::vector<uint8_t> userBytes(userData.begin(), userData.end() + 1);  // with its 0
  std::vector<uint8_t> damagedBlocks = WriteTaskBlockList(blocks);
  damagedBlocks[40] = 7;  // the second record's channel
  struct Case {
    const char* label;
    std::vector<uint8_t> blockBlob;
    std::vector<uint8_t> userBlob;
    size_t blockCount;
    bool userValue;
  };
  const Case cases[] = {
      {"both whole", WriteTaskBlockList(blocks), userBytes, 2, true},
      {"a damaged block list, user data cut short", damagedBlocks,
       std::vector<uint8_t>(userBytes.begin(), userBytes.begin() + 20), 0, false},
  };
  const GUID owner = platform::MakeGuid("{00000000-0000-0000-0000-000000000001}");
  uint64_t id = 71;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTaskBasic* task = StoreP2sp(id++, ",BlockInfo,UserData",
                                 ",X'" + HexOfBytes(c.blockBlob) + "',X'" + HexOfBytes(c.userBlob) + "'");
    RecordingLoadCallback callback;
    ASSERT_EQ(Load({task}, 1, callback), S_OK);
    Wait(callback);
    ASSERT_EQ(task->GetLoadLevel(), 2u);
    auto* full = static_cast<TestTaskExtra*>(task->GetExtra());
    EXPECT_EQ(full->GetBlockList().size(), c.blockCount);
    if (c.blockCount != 0) {
      EXPECT_EQ(full->GetBlockList(), blocks);
    }
    VARIANT value;
    VariantInit(&value);
    HRESULT read = full->GetUserDataImpl(&owner, u"Seen", &value);
    EXPECT_EQ(SUCCEEDED(read) && value.vt == VT_I8 && value.llVal == 7, c.userValue) << std::hex << read;
    VariantClear(&value);
  }
}

// A row that is not stored, an object that cannot be made or whose full
// columns fail: the task stays where it was and is not reported.
TEST_F(LevelLoadTest, IgnoredRowsLeaveTheTaskUnreported) {
  CTaskBasic* stored = StoreP2sp(71);
  CTaskBasic* notStored = CacheBasic(72, TT_P2sp);
  reader_.readFullResult = E_FAIL;
  ASSERT_EQ(Load({stored, notStored}, 1, callback_), S_OK);
  Wait(callback_);
  EXPECT_TRUE(callback_.loaded.empty());
  EXPECT_EQ(callback_.completions, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(stored->GetLoadLevel(), 1u) << "the full object is dropped again";
  EXPECT_EQ(notStored->GetLoadLevel(), 0u);
}

// A task asked for while another load raises it waits for that load and is
// reported once by each, with no statement of the second; when the first
// load could not raise it, the second does not report it with no object.
TEST_F(LevelLoadTest, ADeferredTaskIsReportedOnlyWhenTheEarlierLoadRaisedIt) {
  for (bool canCreate : {true, false}) {
    SCOPED_TRACE(canCreate ? "the earlier load raises it" : "the earlier load cannot");
    const uint64_t id = canCreate ? 81 : 82;
    CTaskBasic* task = StoreP2sp(id);
    reader_.createMainResult = canCreate ? S_OK : E_FAIL;
    RecordingLoadCallback first;
    RecordingLoadCallback second;
    ASSERT_EQ(Load({task}, 0, first), S_OK);
    ASSERT_EQ(Load({task}, 0, second), S_OK);
    Wait(first);
    Wait(second);
    EXPECT_EQ(second.completions, std::vector<HRESULT>{S_FALSE}) << "no statement of its own";
    const std::vector<uint64_t> want = canCreate ? std::vector<uint64_t>{id} : std::vector<uint64_t>{};
    EXPECT_EQ(first.loaded, want);
    EXPECT_EQ(second.loaded, want);
  }
}

// One Bt task raised from the main level and one from the basic level in the
// same load: each is finished after its own file rows, with all of them,
// and reported once.
TEST_F(LevelLoadTest, TasksOwningRowsAreFinishedOnceAfterTheirOwnRows) {
  CTaskBasic* fromMain = StoreBt(91, 2);
  CTaskBasic* fromBasic = StoreBt(92, 3);
  LoadedEventSink events;
  ASSERT_EQ(taskMgr_.AttachListener(&events), S_OK);
  ASSERT_EQ(Load({fromMain}, 0, callback_), S_OK);
  Wait(callback_);
  ASSERT_EQ(fromMain->GetLoadLevel(), 1u);
  EXPECT_EQ(btReader_.finished, (std::vector<FileOwningRowReader::Finished>{{91, kLoadBasicToMain, 2}}));
  btReader_.finished.clear();

  RecordingLoadCallback mixed;
  ASSERT_EQ(Load({fromBasic, fromMain}, 1, mixed), S_OK);
  Wait(mixed);

  EXPECT_EQ(mixed.completions, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(mixed.loaded, (std::vector<uint64_t>{91, 92}));
  EXPECT_EQ(btReader_.finished, (std::vector<FileOwningRowReader::Finished>{{91, kLoadMainToFull, 2},
                                                                           {92, kLoadBasicToFull, 3}}));
  EXPECT_EQ(fromBasic->GetLoadLevel(), 2u);
  // A new main object is announced once; raising one to full builds none.
  EXPECT_EQ(events.loaded, (std::vector<uint64_t>{91, 92}));
  taskMgr_.DetachListener(&events);
}

TEST_F(LevelLoadTest, TenThousandTasksRaiseWithNoMessageOverTheBound) {
  constexpr uint64_t kTasks = 10000;
  std::vector<CTaskBasic*> tasks;
  db_.Exec("BEGIN");
  for (uint64_t i = 1; i <= kTasks; ++i) tasks.push_back(StoreP2sp((uint64_t{1} << 26) + i));
  db_.Exec("COMMIT");
  SteppingClock clock;
  platform::ScopedClock use(clock);

  ASSERT_EQ(Load(tasks, 1, callback_), S_OK);
  Wait(callback_);

  ASSERT_EQ(callback_.loaded.size(), kTasks);
  EXPECT_EQ(callback_.loaded.back(), (uint64_t{1} << 26) + kTasks);
  const CSlicedWorkRunner& runner = taskMgr_.GetSlicedWorkRunner();
  EXPECT_LE(runner.GetLongestSliceTicks(), 10'000'000u);
  EXPECT_GE(runner.GetSliceCount(), 20u);
}

}  // namespace
}  // namespace tessary::test
