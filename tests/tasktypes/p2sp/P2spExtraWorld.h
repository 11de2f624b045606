/*
 * Lets a test call a P2sp task's extra object and see each effect where it lands: events in the
 * sink's lists, engine calls as text, and row updates in the database's write log. SetUp builds
 * from the bottom up, first tables and rows, then driver, task manager, record and main object,
 * and at last the extra with recording engines in place of real ones. Storage writes are posted to
 * a worker, so the fixture's query methods pump until idle before they read. TearDown releases the
 * objects in the opposite direction, before the storage beneath them goes.
 */
#pragma once

// The world a P2sp full-object test runs in: a real TaskDb.dat with task 1
// in it, a started command manager whose storage processor writes it, a task
// manager with a recording P2sp event sink, and task 1's record, a main
// object that answers as a P2sp task, and its CP2spTaskExtra.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "category/CCategoryMgr.h"
#include "foundation/event/TaskEvents.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"
#include "task/CTaskT.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "tasktypes/p2sp/CP2spTaskExtra.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"
#include "tests/task/full/FullTestTypes.h"

namespace tessary::test {

// Stands in for the P2sp task's interface: it answers IID_IP2spTask.
struct ITestP2spTask : ITask {
 protected:
  // Protected and not virtual, so nothing can delete the task through this interface; its lifetime
  // belongs to the implementing object.
  ~ITestP2spTask() = default;
};
// Only the IID is shared with the real interface. The test type adds no methods to ITask, so a
// pointer obtained this way is good for ITask's methods and for comparing identity, not for P2sp
// calls.
constexpr IID InterfaceIdOf(std::type_identity<ITestP2spTask>) { return IID_IP2spTask; }

// A main object with no engine or storage work of its own. GetMainData hands out the public data
// member by reference, so a test and the code under test see each other's changes at once.
class P2spTestMain final : public QzTessary::CTaskT<ITestP2spTask> {
 public:
  void QueryEngineInfo(BOOL) override {}
  HRESULT CreateEngineTask(int32_t&) override { return E_NOTIMPL; }
  BOOL CreateStorageRecord() override { return TRUE; }
  void OnEngineTaskReady() override {}
  void UpdateStatusDetail() override {}
  QzTessary::TaskMainData& GetMainData() override { return data; }
  HRESULT GetExtraInterface(ITaskExtra**) override { return E_NOTIMPL; }
  HRESULT GetStatusDetail(ITaskStatusDetail**) override { return E_NOTIMPL; }
  HRESULT IsContinuable() override { return S_FALSE; }
  // Gives the object an engine task id without starting an engine task, which is how a test makes
  // the task look as if it were in the engine.
  void SetEngineTaskId(int32_t id) { engineTaskId_ = id; }
  ITask* TaskInterface() { return AsTaskInterface(); }

  QzTessary::TaskMainData data;
};

class P2spEvents : public platform::ObjectRoot, public IP2spTaskEvent {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    // Static, because the returned span only refers to the array and must stay valid after the
    // call.
    static constexpr platform::InterfaceEntry kMap[] = {
        platform::InterfaceEntryFor<P2spEvents, IP2spTaskEvent>(),
    };
    return kMap;
  }
  HRESULT OnUrlChanged(IP2spTask*) override { return S_OK; }
  HRESULT OnExtraPropertyChanged(IP2spTask* task, ULONG propertyId) override {
    // Both lists grow together, so equal indexes describe one event. The task pointer is kept
    // without a reference and is meant for comparison.
    tasks.push_back(task);
    properties.push_back(propertyId);
    return S_OK;
  }
  std::vector<IP2spTask*> tasks;
  std::vector<ULONG> properties;
};

// Services these tests do without are answered with null. The two channel switches are plain
// members, so a test can turn a channel off before it acts.
class P2spTaskMgrDriver final : public QzTessary::CTaskMgrDriver {
 public:
  QzGlobal::CNotifyWindow* GetNotifyWindow() override { return nullptr; }
  QzGlobal::CCommandMgr* GetCommandMgr() override { return commandMgr; }
  QzTessary::CCategoryMgr* GetCategoryMgr() override { return categoryMgr; }
  QzGlobal::CConfigurationMgr* GetConfigurationMgr() override { return nullptr; }
  QzGlobal::CStorageStatementMgr* GetStorageStatementMgr() override { return nullptr; }
  QzTessary::CBatchOperationJournal* GetBatchOperationJournal() override { return nullptr; }
  BOOL IsStarted() override { return TRUE; }
  BOOL IsCommonP2sChannelEnabled() override { return p2sEnabled; }
  BOOL IsCommonP2pChannelEnabled() override { return p2pEnabled; }
  const WCHAR* GetUserName() override { return nullptr; }
  const WCHAR* GetUserAltName() override { return nullptr; }
  const WCHAR* GetUserId() override { return nullptr; }
  void AddRemovedTaskFlow(ULONGLONG) override {}
  QzGlobal::CCommandMgr* commandMgr = nullptr;
  QzTessary::CCategoryMgr* categoryMgr = nullptr;
  BOOL p2sEnabled = TRUE;
  BOOL p2pEnabled = TRUE;
};

// Every P2sp engine call as text, in order.
class RecordingP2spEngine final : public QzTessary::CP2spTaskExtraEngine {
 public:
  void SetTaskStrategy(int32_t id, uint32_t mask) override {
    // The mask is written in decimal: mask 16 for engine task 77 is recorded as "77 taskstrategy
    // 16".
    calls.push_back(std::to_string(id) + " taskstrategy " + std::to_string(mask));
  }
  void SetOriginConnectCount(int32_t id, uint32_t count) override {
    calls.push_back(std::to_string(id) + " connectcount " + std::to_string(count));
  }
  std::vector<std::string> calls;
};

class P2spExtraWorld : public storage_test::StorageProcessorTest {
 protected:
  // Must match the literal 1 in the rows that SetUp inserts, or the extra's updates would find no
  // row.
  static constexpr uint64_t kTaskId = 1;
  static constexpr int32_t kEngineTaskId = 77;

  void SetUp() override {
    StorageProcessorTest::SetUp();
    ASSERT_EQ(Run({"verify"}), S_OK);  // makes the tables
    file_.Exec("INSERT INTO TaskBase(TaskId, Type, Status) VALUES(1, 1, 0)");
    file_.Exec("INSERT INTO P2spTask(TaskId) VALUES(1)");
    // Every write of the task's rows, in order.
    file_.Exec("CREATE TABLE WriteLog(Entry TEXT)");
    // The triggers react to updates only, so the log starts empty in spite of the inserts above.
    // They fire for each updated row even when its values stay the same, so a needless write shows
    // up too.
    file_.Exec("CREATE TRIGGER LogP2sp AFTER UPDATE ON P2spTask BEGIN INSERT INTO WriteLog VALUES('p2sp'); END");
    file_.Exec("CREATE TRIGGER LogBase AFTER UPDATE ON TaskBase BEGIN INSERT INTO WriteLog VALUES('base'); END");

    driver_.commandMgr = manager_.get();
    driver_.categoryMgr = &categoryMgr_;
    taskMgr_.SetDriver(&driver_);
    // This pointer is static and outlives the fixture, which is why TearDown sets it back to null
    // before taskMgr_ is destroyed.
    QzTessary::CTaskBasic::SetTaskMgr(&taskMgr_);
    ASSERT_EQ(platform::ComObject<P2spEvents>::Create(events_), S_OK);
    ASSERT_TRUE(taskMgr_.GetFirers().p2spTask.Attach(static_cast<IP2spTaskEvent*>(events_.Get())));
    ASSERT_EQ(QzTessary::CTaskBasic::Create(basic_), S_OK);
    basic_->SetTaskId(kTaskId);
    main_ = new P2spTestMain;
    main_->data.Flags |= QzTessary::TaskMainData::kCommitted;
    basic_->SetMain(main_);
    main_->SetTaskMgr(&taskMgr_);
    ASSERT_EQ(QzTessary::CP2spTaskExtra::CreateForTask(*main_, &taskMgr_, extra_, engineProxy_.setting), S_OK);
    // The recorders are put in after creation, so calls made through these two engines from here
    // on reach the test's lists.
    extra_->SetEngine(baseEngine_);
    extra_->SetP2spEngine(engine_);
  }
  void TearDown() override {
    // The id may have been made up by a test, so it is withdrawn before release. This has to come
    // first, since main_ is a raw pointer that is no longer to be used once the record is reset.
    main_->SetEngineTaskId(QzTessary::CTask::kNoEngineTask);
    extra_.Reset();
    basic_.Reset();
    QzTessary::CTaskBasic::SetTaskMgr(nullptr);
    StorageProcessorTest::TearDown();
  }

  // Pumps until the storage worker wrote everything posted.
  int64_t Writes() {
    // The count covers everything since SetUp, so a test interested in one step compares the
    // values before and after it.
    EXPECT_TRUE(PumpUntilIdle());
    return file_.QueryInt("SELECT COUNT(*) FROM WriteLog");
  }
  std::string Query(const std::string& sql) {
    EXPECT_TRUE(PumpUntilIdle());
    return file_.QueryText(sql);
  }

  RecordingEngineProxy engineProxy_;
  // Declared before taskMgr_, and so destroyed after it: the task manager's driver pointer stays
  // valid for the manager's whole life.
  P2spTaskMgrDriver driver_;
  platform::ComObject<QzTessary::CCategoryMgr> categoryMgr_;
  platform::ComObject<QzTessary::CTaskMgr> taskMgr_;
  platform::ComPtr<platform::ComObject<P2spEvents>> events_;
  platform::ComPtr<QzTessary::CTaskBasic> basic_;
  P2spTestMain* main_ = nullptr;  // held by the record
  platform::ComPtr<QzTessary::CP2spTaskExtra> extra_;
  RecordingExtraEngine baseEngine_;
  RecordingP2spEngine engine_;
};

}  // namespace tessary::test
