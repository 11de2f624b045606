// ITaskMgr::DestroyTaskAsync against a real task database and real files in
// the test's temporary folder: what each file operation leaves, the order of
// the reports, a delete that rolls back, hostile stored paths, and the tasks
// a batch must refuse.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "taskmgr/ITaskMgrBatchDestroyTaskCallback.h"
#include "tessary/ResultCodes.h"
#include "tests/taskmgr/TaskMgrEventLog.h"
#include "tests/taskmgr/destroy/DestroyTaskFileTestSupport.h"
#include "tests/taskmgr/load/LoadDbFixture.h"

namespace tessary::test {
namespace {

namespace fs = std::filesystem;
using namespace QzTessary;

// Records the batch's reports as "id:code" and its completion.
class DestroyRecorder final : public UncountedSink<ITaskMgrBatchDestroyTaskCallback> {
 public:
  // Kept in arrival order, so comparing the whole list checks the order of the reports as well as
  // their codes. The cookie must be the 77 that the tests pass in.
  HRESULT ItemDestroyed(ITaskMgr*, ITaskBasic* task, HRESULT code, ULONG cookie) override {
    ULONGLONG id = 0;
    task->GetId(&id);
    items.push_back(std::to_string(id) + ":" + std::to_string(code));
    EXPECT_EQ(cookie, 77u);
    return S_OK;
  }
  HRESULT Complete(ITaskMgr*, HRESULT result, ULONG cookie) override {
    EXPECT_EQ(cookie, 77u);
    // Collected in a list rather than a single value, so a second completion would show up as a
    // mismatch.
    completions.push_back(result);
    return S_OK;
  }
  std::vector<std::string> items;
  std::vector<HRESULT> completions;
};

// Builds the expected text in the same form as ItemDestroyed records it, so both sides must change
// together.
std::string Code(uint64_t id, HRESULT code) { return std::to_string(id) + ":" + std::to_string(code); }

class BatchDestroyTest : public LoadDbFixture {
 protected:
  void SetUp() override {
    LoadDbFixture::SetUp();
    ASSERT_EQ(platform::ComObject<EventLog>::Create(events_), S_OK);
    // Attached through its ITaskMgrEvent base only, yet the file operation test expects the basic
    // events in this same log. The cast names one base because the log has two event interfaces.
    ASSERT_EQ(taskMgr_.AttachListener(static_cast<ITaskMgrEvent*>(events_.Get())), S_OK);
  }
  void TearDown() override {
    // The listener and the main objects go before the base fixture is torn down, while the task
    // manager they refer to is still there.
    taskMgr_.DetachListener(static_cast<ITaskMgrEvent*>(events_.Get()));
    for (auto& task : tasks_) task->SetMain(nullptr);
    LoadDbFixture::TearDown();
  }

  // A stored task known at the basic level only, so its paths come from
  // its rows.
  CTaskBasic* AddStored(uint64_t id, uint8_t type, uint32_t status, const std::u16string& savePath,
                        const std::u16string& name) {
    const std::string row = "INSERT INTO " + taskBase_ + "(TaskId,Type,Status,SavePath,Name) VALUES(" +
                            std::to_string(id) + "," + std::to_string(type) + "," + std::to_string(status) + ",'" +
                            WideToUtf8String(savePath) + "','" + WideToUtf8String(name) + "')";
    db_.Exec(row);
    // Any type other than P2sp and Emule lands in GroupTask, so a test that stores another type
    // needs its own branch here.
    const char* typeTable = type == TT_P2sp ? "P2spTask" : type == TT_Emule ? "EmuleTask" : "GroupTask";
    db_.Exec("INSERT INTO " + TableNamed(typeTable) + "(TaskId) VALUES(" + std::to_string(id) + ")");
    platform::ComPtr<CTaskBasic> task;
    EXPECT_EQ(CTaskBasic::Create(task), S_OK);
    // The fields repeat the row by hand, and the id has to be set before registration because the
    // cache finds the task by it.
    task->SetTaskId(id);
    task->SetTypeField(type);
    task->SetStatusField(status);
    EXPECT_TRUE(taskMgr_.RegisterTask(task.Get()));
    // This reference keeps the returned plain pointer valid for the rest of the test, even after a
    // batch has taken the task out of the task manager.
    tasks_.push_back(task);
    return task.Get();
  }
  // A stored group at the main level, so the batch needs no group load.
  CTaskBasic* AddGroup(uint64_t id) {
    CTaskBasic* group = AddStored(id, TT_Group, TS_StandBy, u"", u"group");
    auto* main = new TestTask;
    main->SetTaskMgr(&taskMgr_);
    group->SetMain(main);
    return group;
  }
  CTaskBasic* AddSubTask(CTaskBasic* group, uint64_t id, uint32_t status) {
    // The name ends in the last digit of the id, so 4 gives "sub4"; ids 4 and 14 would share a
    // name.
    CTaskBasic* sub = AddStored(id, TT_P2sp, status, WidePath(dir_), u"sub" + std::u16string(1, u'0' + id % 10));
    // The inserted row names no group, so this link in memory is what ties the sub-task to its
    // group.
    sub->SetOwnerSilently(static_cast<ITaskBasic*>(group));
    return sub;
  }

  // Runs one batch to its end and returns the immediate answer of the call, which is separate from
  // the result given to Complete.
  HRESULT Destroy(std::vector<CTaskBasic*> tasks, ETaskFileDeleteOperation operation) {
    std::vector<ITaskBasic*> interfaces;
    // Each pointer is converted on its own, because the address of the ITaskBasic base may differ
    // from that of the object.
    for (CTaskBasic* task : tasks) interfaces.push_back(task);
    const HRESULT hr = taskMgr_.DestroyTaskAsync(interfaces.data(), static_cast<ULONG>(interfaces.size()), operation,
                                                 &recorder_, 77);
    // Any recorded completion ends this wait, so a test that runs a second batch must reset the
    // recorder first. The second wait lets the command manager go idle, so that later checks do
    // not look at files and rows while commands still run.
    EXPECT_TRUE(platform::RunUntil([&] { return !recorder_.completions.empty(); }, kLoadPumpTimeoutMs));
    EXPECT_TRUE(platform::RunUntil([&] { return !commandMgr_->IsBusy(); }, kLoadPumpTimeoutMs));
    return hr;
  }
  int64_t StoredRows(const std::string& table) { return db_.QueryInt("SELECT COUNT(*) FROM " + TableNamed(table)); }
  // Paths come back relative to the root and with '/' on every platform. Folders are not listed,
  // so an empty set still allows an empty save folder.
  std::set<std::string> Files() {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root_).generic_string());
    }
    return files;
  }

  // Must be declared before dir_, which is built from it; members are initialized in declaration
  // order.
  const fs::path root_ = MakeTempDir("destroy");
  const fs::path dir_ = root_ / "save";
  DestroyRecorder recorder_;
  platform::ComPtr<platform::ComObject<EventLog>> events_;
  std::vector<platform::ComPtr<CTaskBasic>> tasks_;
};

// Guards against each operation deleting too much or too little, reports in
// the wrong order or with the wrong code, and rows left behind.
TEST_F(BatchDestroyTest, EachFileOperationOnRealFiles) {
  const struct {
    const char* label;
    ETaskFileDeleteOperation operation;
    std::set<std::string> remaining;
    HRESULT code;
    HRESULT completion;
  } cases[] = {
      {"keep", TFDO_Keep, {"save/done.bin", "save/part.bin.qznq", "save/part.bin.qznq.cfg"}, 0, S_OK},
      {"delete", TFDO_Delete, {}, 0, S_OK},
      {"report only", TFDO_ReportOnly, {"save/done.bin", "save/part.bin.qznq", "save/part.bin.qznq.cfg"}, 1, S_FALSE},
  };
  // Ids run on across the cases as 10 and 11, 12 and 13, 14 and 15, so no round meets an id from
  // an earlier one.
  uint64_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Without the reset, the old completion would satisfy the wait in Destroy at once and the old
    // reports would mix with the new ones.
    recorder_ = DestroyRecorder{};
    events_->taskEvents.clear();
    TouchFile(dir_ / "done.bin");
    TouchFile(dir_ / "part.bin.qznq");
    TouchFile(dir_ / "part.bin.qznq.cfg");
    // The unfinished task gets the lower id but is passed second below, so the order of the call
    // and the order of ids can be told apart.
    const uint64_t partId = id++, doneId = id++;
    CTaskBasic* part = AddStored(partId, TT_P2sp, TS_Stopped, WidePath(dir_), u"part.bin");
    // This save path ends in a slash and the other does not; both forms must lead to the right
    // files.
    CTaskBasic* done = AddStored(doneId, TT_P2sp, TS_Succeeded, WidePath(dir_) + u"/", u"done.bin");
    EXPECT_EQ(Destroy({done, part}, c.operation), S_FALSE) << "no group: the chain went on at once";
    EXPECT_EQ(Files(), c.remaining);
    // Reports come in ascending id although the higher id was passed first. Files left by the
    // report-only operation give code 1 for each task and S_FALSE for the batch, while files left
    // by keep count as success.
    EXPECT_EQ(recorder_.items, (std::vector<std::string>{Code(partId, c.code), Code(doneId, c.code)}));
    EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{c.completion}));
    // The rows go under all three operations, since the operation only decides about the files.
    EXPECT_EQ(StoredRows("TaskBase"), 0);
    EXPECT_EQ(StoredRows("P2spTask"), 0);
    EXPECT_EQ(Cached(partId), nullptr);
    // The destroying and uninitializing events follow the order of the call, higher id first. The
    // uninitialized and destroyed events then follow ascending id, as a pair for each task.
    EXPECT_EQ(events_->taskEvents,
              (std::vector<std::string>{"task destroying " + std::to_string(doneId),
                                        "basic uninitializing " + std::to_string(doneId),
                                        "task destroying " + std::to_string(partId),
                                        "basic uninitializing " + std::to_string(partId),
                                        "basic uninitialized " + std::to_string(partId),
                                        "task destroyed " + std::to_string(partId),
                                        "basic uninitialized " + std::to_string(doneId),
                                        "task destroyed " + std::to_string(doneId)}));
    // Clears what keep and report only left behind, which would otherwise appear in the next case.
    // The save folder itself must still exist here, or the iterator would throw.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
  }
}

// Guards against files deleted, or tasks reported destroyed, when the
// delete of their rows did not commit.
TEST_F(BatchDestroyTest, ADeleteThatRollsBackKeepsTasksRowsAndFiles) {
  TouchFile(dir_ / "a.bin");
  TouchFile(dir_ / "b.bin.qznq");
  CTaskBasic* a = AddStored(1, TT_P2sp, TS_Succeeded, WidePath(dir_), u"a.bin");
  AddStored(2, TT_Emule, TS_Stopped, WidePath(dir_), u"b.bin");
  // Only the P2sp delete is refused. The Emule task could be deleted on its own, so its E_FAIL and
  // its surviving row show that the batch succeeds or fails as a whole.
  db_.Exec("CREATE TRIGGER refuse BEFORE DELETE ON " + TableNamed("P2spTask") +
           " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Destroy({a, Cached(2)}, TFDO_Delete);
  EXPECT_EQ(recorder_.items, (std::vector<std::string>{Code(1, E_FAIL), Code(2, E_FAIL)}));
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{E_FAIL}));
  EXPECT_EQ(Files(), (std::set<std::string>{"save/a.bin", "save/b.bin.qznq"}));
  EXPECT_EQ(StoredRows("TaskBase"), 2) << "the savepoint undid every delete";
  EXPECT_EQ(StoredRows("EmuleTask"), 1);
  ASSERT_EQ(Cached(1), a) << "the task stays in the task manager";
  // The status has to read as it did before the batch, so a failed delete must also undo whatever
  // mark the batch put on the task.
  EXPECT_EQ(a->GetStatusValue(), static_cast<uint32_t>(TS_Succeeded)) << "no longer under destruction";
}

// Guards against a stored name reaching outside the save folder.
TEST_F(BatchDestroyTest, AHostileStoredPathIsRefusedAndReported) {
  // Lies beside the save folder, exactly where "../victim" leads from it.
  TouchFile(root_ / "victim");
  TouchFile(dir_ / "own.bin");
  CTaskBasic* hostile = AddStored(1, TT_P2sp, TS_Succeeded, WidePath(dir_), u"../victim");
  CTaskBasic* own = AddStored(2, TT_P2sp, TS_Succeeded, WidePath(dir_), u"own.bin");
  Destroy({hostile, own}, TFDO_Delete);
  // The refused path gives code 1 for its own task only. The second task still loses its file and
  // reports 0, and the batch as a whole ends with S_FALSE.
  EXPECT_EQ(recorder_.items, (std::vector<std::string>{Code(1, 1), Code(2, 0)}));
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{S_FALSE}));
  EXPECT_EQ(Files(), (std::set<std::string>{"victim"}));
  EXPECT_EQ(StoredRows("TaskBase"), 0) << "the task itself is destroyed";
}

// Guards against destroying a running task, a task twice, or a group whose
// sub-task still runs (which would leave that sub-task without its group).
TEST_F(BatchDestroyTest, ActiveTasksDuplicatesAndGroupsWithActiveSubTasks) {
  CTaskBasic* running = AddStored(1, TT_P2sp, TS_Started, WidePath(dir_), u"r.bin");
  CTaskBasic* idle = AddStored(2, TT_P2sp, TS_Stopped, WidePath(dir_), u"i.bin");
  CTaskBasic* busyGroup = AddGroup(3);
  AddSubTask(busyGroup, 4, TS_StandBy);
  AddSubTask(busyGroup, 5, TS_Started);
  CTaskBasic* quietGroup = AddGroup(6);
  AddSubTask(quietGroup, 7, TS_Stopped);
  EXPECT_EQ(Destroy({running, idle, idle, busyGroup, quietGroup}, TFDO_Keep), S_FALSE)
      << "the groups were at the main level already";
  // Task 1 is running, and the second mention of 2 is refused while the first stays accepted.
  // Sub-task 5 is running, so it is refused and takes group 3 with it. Its idle sibling 4 is
  // destroyed all the same, as are 2, 6 and 7.
  EXPECT_EQ(recorder_.items,
            (std::vector<std::string>{Code(1, KRN_E_TASK_ACTIVE), Code(2, KRN_E_TASK_ACTIVE), Code(5, KRN_E_TASK_ACTIVE),
                                      Code(3, KRN_E_TASK_ACTIVE), Code(2, 0), Code(4, 0), Code(6, 0), Code(7, 0)}))
      << "refusals while the batch is checked, then the destroyed tasks in ascending id";
  // Refused tasks do not lower the result of the batch: what was accepted went through, so it is
  // S_OK.
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{S_OK}));
  EXPECT_EQ(db_.QueryText("SELECT group_concat(TaskId) FROM (SELECT TaskId FROM " + taskBase_ + " ORDER BY TaskId)"), "1,3,5");
  EXPECT_EQ(running->GetStatusValue(), static_cast<uint32_t>(TS_Started));
  ASSERT_NE(Cached(3), nullptr);
  EXPECT_EQ(Cached(5)->GetOwnerGroupTask(), Cached(3));
}

// Guards against a group load that no processor takes ending the batch in
// silence: the caller must still hear that nothing was destroyed.
TEST_F(BatchDestroyTest, AGroupLoadNobodyTakesStillReportsTheFailure) {
  // Unlike AddGroup, this sets no main object, so the batch has to load the group before it can go
  // on.
  CTaskBasic* group = AddStored(3, TT_Group, TS_StandBy, u"", u"group");
  QzGlobal::CCommandMgr idle(&commandDriver_);  // no processor: it takes no storage command
  taskDriver_.commandMgr = &idle;
  ITaskBasic* tasks[] = {group};
  const HRESULT hr = taskMgr_.DestroyTaskAsync(tasks, 1, TFDO_Delete, &recorder_, 77);
  EXPECT_TRUE(platform::RunUntil([&] { return !recorder_.completions.empty(); }, kLoadPumpTimeoutMs));
  // Put back before the checks, because the replacement is a local and the driver must not point
  // at it once the test ends.
  taskDriver_.commandMgr = commandMgr_.get();
  // S_OK is the answer while a group load is still needed; the tests that need no load get
  // S_FALSE. The failure reaches the caller only through Complete.
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{E_FAIL}));
  EXPECT_TRUE(recorder_.items.empty());
  EXPECT_EQ(StoredRows("TaskBase"), 1);
}

TEST_F(BatchDestroyTest, CallsWithoutTasks) {
  ITaskBasic* none[] = {nullptr, nullptr};
  // A null array or a count of zero is refused outright with E_POINTER and no callback.
  EXPECT_EQ(taskMgr_.DestroyTaskAsync(nullptr, 1, TFDO_Delete, &recorder_, 77), E_POINTER);
  EXPECT_EQ(taskMgr_.DestroyTaskAsync(none, 0, TFDO_Delete, &recorder_, 77), E_POINTER);
  EXPECT_TRUE(recorder_.completions.empty()) << "a refused call reports nothing";
  // An array holding only null entries is accepted and then fails for lack of tasks. Nothing is
  // pumped before the next check, so Complete must have been called before this call returned.
  EXPECT_EQ(taskMgr_.DestroyTaskAsync(none, 2, TFDO_Delete, &recorder_, 77), S_FALSE);
  EXPECT_EQ(recorder_.completions, (std::vector<HRESULT>{E_FAIL}));
  EXPECT_TRUE(recorder_.items.empty());
}

}  // namespace
}  // namespace tessary::test
