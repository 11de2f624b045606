/*
 * Runs the commands that write single properties of a stored task through a real storage worker
 * and reads the database back. The fixture stores two tasks and installs triggers that log watched
 * column writes, so a test can see which writes ran as well as the values left. The queueing tests
 * share one order of calls: hold the worker at a gate, post commands so that they meet in the
 * queue, release the gate and pump until idle, and only then query. The binding tests run one
 * command at a time on a free worker, and the last test goes through the task manager's command
 * maker instead of creating the commands itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/command/CommandFlags.h"
#include "foundation/storage/SimpleStorageManipulationSerialCommandMergingT.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "task/commands/CGroupTaskInsertTaskCommand.h"
#include "task/commands/CStoredTaskPropertyCommandMaker.h"
#include "task/commands/CSetGroupTaskDownloadSubTaskCommand.h"
#include "task/commands/SetTaskCommands.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/task/basic/TaskTestTypes.h"

namespace QzTessary {
namespace {

using QzGlobal::CCommand;
using CommandPtr = std::unique_ptr<CCommand>;

// Builds a concrete command through its static Create and hands it back as the base type the
// manager takes. The check is an EXPECT because gtest's ASSERT macros can't be used in a function
// that returns a value, so after a failed Create the caller still gets whatever pointer Create
// left.
template <class Cmd, class... Args>
CommandPtr Make(Args&&... args) {
  std::unique_ptr<Cmd> command;
  EXPECT_EQ(Cmd::Create(command, std::forward<Args>(args)...), S_OK);
  return command;
}

// The third argument is derived from the status so that each status carries its own value: status
// 4 gives 4 << 24 = 67108864. The widening to 64 bits comes before the shift; in 32 bits a status
// of 128 would already overflow.
CommandPtr Status(uint64_t task, int32_t status) { return Make<CSetTaskStatusCommand>(task, status, int64_t{status} << 24); }

inline constexpr GUID TEST_REINITIALIZE_COMMAND_GUID =
    tessary::platform::MakeGuid("{4B0E2A61-7C3D-4E58-9F12-6A7B8C9D0E1F}");

// Stands in for a re-initialise: resets the TaskBase rows of its task and of
// every re-initialise it absorbed (statement 144), whatever their tasks.
class ReInitializeCommand final
    : public QzGlobal::CSimpleStorageManipulationSerialCommandMergingT<ReInitializeCommand,
                                                                        TEST_REINITIALIZE_COMMAND_GUID>,
      public CTaskRowsWriter {
 public:
  explicit ReInitializeCommand(uint64_t task) : task_(task) {}
  // Tasks() walks the absorbed commands when this one executes, so they must still exist and be
  // listed then.
  DWORD GetFlags() const override { return QzGlobal::COMMAND_FLAGS_ABSORB_AND_KEEP; }
  // Answers for the absorbed tasks too, not only for its own: a command for task 2 that absorbed
  // one for task 1 returns TRUE for both. The case absorbed_by_another_tasks_reinitialize rests on
  // this.
  BOOL WritesRowsOf(uint64_t task) const override {
    for (uint64_t written : Tasks())
      if (written == task) return TRUE;
    return FALSE;
  }
  BOOL Execute() override {
    // One statement resets the rows of all the tasks, whose ids travel as a single text parameter.
    // The vector returned by Tasks() is a temporary that lives to the end of the full expression,
    // long enough for JoinDecimal to read it through the span.
    QzGlobal::CStorageStatementParameter reset(144);
    reset.SetTextParameter(1, JoinDecimal(std::span<const uint64_t>(Tasks())));
    return GetStatementMgr()->Execute(&reset);
  }

 private:
  // Own id first, then those of the absorbed commands. The cast holds only while commands of this
  // class alone are absorbed here.
  std::vector<uint64_t> Tasks() const {
    std::vector<uint64_t> tasks{task_};
    for (CCommand* absorbed : GetAbsorbed()) tasks.push_back(static_cast<ReInitializeCommand*>(absorbed)->task_);
    return tasks;
  }
  const uint64_t task_;
};

// Tasks 1 and 2 stored with a P2sp row, a group row and three BitTorrent
// files each; the storage worker can be held busy so posts queue up.
class SetTaskCommandTest : public storage_test::StorageProcessorTest {
 protected:
  void SetUp() override {
    StorageProcessorTest::SetUp();
    // The tables have to exist before the inserts below.
    ASSERT_EQ(Run({"verify"}), S_OK);  // makes the tables
    for (int task : {1, 2}) {
      const std::string id = std::to_string(task);
      file_.Exec("INSERT INTO TaskBase(TaskId, Type, Status) VALUES(" + id + ", 1, 0)");
      file_.Exec("INSERT INTO P2spTask(TaskId) VALUES(" + id + ")");
      file_.Exec("INSERT INTO GroupTask(TaskId) VALUES(" + id + ")");
      file_.Exec("INSERT INTO BtTask(TaskId) VALUES(" + id + ")");
      // Download starts at 9, which is neither of the values the selection command writes. A
      // result of 1,0,0 therefore proves that all three rows were written, the deselected ones
      // included.
      for (int index : {0, 1, 2})
        file_.Exec("INSERT INTO BtFile(BtTaskId, FileIndex, Download) VALUES(" + id + ", " + std::to_string(index) + ", 9)");
    }
    // Each write of a watched column, in the order the rows changed.
    file_.Exec("CREATE TABLE WriteLog(Entry TEXT)");
    // An UPDATE OF trigger fires whenever the column is named in the SET list, even if the value
    // stays the same, so repeated writes show up as separate entries.
    file_.Exec("CREATE TRIGGER LogStatus AFTER UPDATE OF Status ON TaskBase BEGIN "
               "INSERT INTO WriteLog VALUES('status' || NEW.TaskId || '=' || NEW.Status); END");
    file_.Exec("CREATE TRIGGER LogName AFTER UPDATE OF Name ON TaskBase BEGIN "
               "INSERT INTO WriteLog VALUES('name' || NEW.TaskId || '=' || replace(NEW.Name, char(0), '')); END");
    // The entry names the file index but not the task, so it is only clear in tests that write
    // file sizes for one task.
    file_.Exec("CREATE TRIGGER LogReceived AFTER UPDATE OF ReceivedSize ON BtFile BEGIN "
               "INSERT INTO WriteLog VALUES('file' || NEW.FileIndex || '=' || NEW.ReceivedSize); END");
    // Drops the statements of the setup, so a test's trace begins with its own work.
    file_.ClearTrace();
  }

  // Joins the entries with blanks, so a single comparison covers which writes ran and which were
  // left out as superseded.
  std::string WriteLog() { return file_.QueryText("SELECT group_concat(Entry, ' ') FROM WriteLog ORDER BY rowid"); }

  // Keeps the worker inside a gate command. Waiting until it has got there matters: before that
  // the worker could still take the next post, and nothing would be left in the queue to merge
  // with.
  void HoldWorker() {
    Post({"gate"}, &gate_);
    ASSERT_TRUE(WaitForGate());
  }
  // While the worker is held, S_OK means the command got its own place in the queue and E_PENDING
  // means an already queued command absorbed it.
  HRESULT Execute(CommandPtr command) { return manager_->ExecuteCommand(command); }
  // The gate has to open before the pumping starts, because the worker can't become idle while it
  // is held.
  void ReleaseAndFinish() {
    gate_.Set();
    ASSERT_TRUE(PumpUntilIdle());
  }
  int64_t StoredStatus(int task) {
    return file_.QueryInt("SELECT Status FROM TaskBase WHERE TaskId=" + std::to_string(task));
  }
};

// What absorbing a burst of writes for one task writes.
struct MergeCase {
  const char* label;
  // A function instead of a list of commands: the commands are move-only and used up by posting,
  // while gtest needs to copy the cases.
  std::function<std::vector<CommandPtr>()> posts;
  size_t merged;        // posts after the first that were absorbed
  std::string written;  // the write log
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of MergeCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const MergeCase& row, std::ostream* out) { *out << row.label; }

class SetTaskMergeTest : public SetTaskCommandTest, public ::testing::WithParamInterface<MergeCase> {};

// Guards against: a burst written one command at a time, superseded progress
// written, a per-file update taking another file's place, tasks mixed.
TEST_P(SetTaskMergeTest, BurstCollapsesIntoTheFirstQueuedCommand) {
  const MergeCase& row = GetParam();
  HoldWorker();
  size_t merged = 0;
  // Counts only the absorbed posts. The first post of a burst has nothing to join, so a burst of n
  // commands for one task gives at most n - 1.
  for (CommandPtr& command : row.posts()) merged += Execute(std::move(command)) == E_PENDING ? 1 : 0;
  EXPECT_EQ(merged, row.merged);
  file_.ClearTrace();
  ReleaseAndFinish();

  EXPECT_EQ(WriteLog(), row.written);
}

std::vector<MergeCase> MergeCases() {
  return {
      {"status_then_name",
       [] {
         // Two different properties: neither replaces the other, and the absorbed name is written
         // after the absorber's own status.
         std::vector<CommandPtr> posts;
         posts.push_back(Status(1, 4));
         posts.push_back(Make<CSetTaskNameCommand>(uint64_t{1}, Text(u"movie.mkv")));
         return posts;
       },
       1, "status1=4 name1=movie.mkv"},
      {"three_statuses",
       [] {
         // Status 4 belongs to the absorbing command itself, which runs whatever follows. Of the
         // absorbed 5 and 7 only the later survives, so two posts count as merged but just one of
         // them is written.
         std::vector<CommandPtr> posts;
         for (int32_t status : {4, 5, 7}) posts.push_back(Status(1, status));
         return posts;
       },
       2, "status1=4 status1=7"},
      {"file_sizes_per_file",
       [] {
         // The file index is part of what makes a write supersede another: 300 replaces 100 for
         // file 0, while 200 for file 1 stays. The survivor takes the place of the later post,
         // hence file1 before file0. All three sizes count as merged although only two are
         // written.
         std::vector<CommandPtr> posts;
         posts.push_back(Status(1, 5));
         posts.push_back(Make<CSetBtTaskFileReceivedSizeCommand>(uint64_t{1}, int32_t{0}, int64_t{100}));
         posts.push_back(Make<CSetBtTaskFileReceivedSizeCommand>(uint64_t{1}, int32_t{1}, int64_t{200}));
         posts.push_back(Make<CSetBtTaskFileReceivedSizeCommand>(uint64_t{1}, int32_t{0}, int64_t{300}));
         return posts;
       },
       3, "status1=5 file1=200 file0=300"},
      {"two_tasks",
       [] {
         // Commands for different tasks don't merge. Both get S_OK and run in the order they were
         // queued.
         std::vector<CommandPtr> posts;
         posts.push_back(Status(1, 4));
         posts.push_back(Status(2, 5));
         return posts;
       },
       0, "status1=4 status2=5"},
  };
}

// The label becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Rows, SetTaskMergeTest, ::testing::ValuesIn(MergeCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SetTaskCommandTest, MergedWritesShareOneSavepointThatIsReleased) {
  HoldWorker();
  ASSERT_EQ(Execute(Status(1, 4)), S_OK);
  ASSERT_EQ(Execute(Make<CSetTaskDescriptionCommand>(uint64_t{1}, Text(u"d"))), E_PENDING);
  file_.ClearTrace();
  ReleaseAndFinish();
  std::vector<std::string> trace = file_.Trace();
  // Gives the first traced statement that starts with the prefix. The iterators are compared below
  // as positions in the trace.
  auto at = [&](const std::string& prefix) {
    return std::find_if(trace.begin(), trace.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  };
  // Transaction0 is passed over; the savepoint looked for is another one, opened for the merged
  // writes.
  auto savepoint = std::find_if(trace.begin(), trace.end(), [](const std::string& t) {
    return t.rfind("SAVEPOINT Transaction", 0) == 0 && t != "SAVEPOINT Transaction0";
  });
  ASSERT_NE(savepoint, trace.end());
  // Cuts the name out of the statement so that the release is matched to the same savepoint:
  // "SAVEPOINT Transaction1" must be followed by "RELEASE Transaction1".
  const std::string name = savepoint->substr(std::string("SAVEPOINT ").size());
  auto release = std::find(trace.begin(), trace.end(), "RELEASE " + name);
  ASSERT_NE(release, trace.end());
  // Together the two checks place both updates inside the savepoint: the status is written after
  // it opens and the description before it is released.
  EXPECT_LT(savepoint, at("UPDATE TaskBase SET Status"));
  EXPECT_LT(at("UPDATE TaskBase SET Description"), release);
  EXPECT_EQ(file_.QueryText("SELECT replace(Description, char(0), '') FROM TaskBase WHERE TaskId=1"), "d");
}

// While the kernel stops only the writes kept at stop run from the absorbed ones.
TEST_F(SetTaskCommandTest, AtStopAnAbsorbedWriteNotKeptIsDropped) {
  HoldWorker();
  // The tag value is posted first and so becomes the absorber; the user-read and status writes are
  // absorbed into it.
  ASSERT_EQ(Execute(Make<CSetTaskTagValueCommand>(uint64_t{1}, int32_t{3})), S_OK);
  ASSERT_EQ(Execute(Make<CSetTaskUserReadCommand>(uint64_t{1}, int32_t{1})), E_PENDING);
  ASSERT_EQ(Execute(Status(1, 7)), E_PENDING);
  // The stop has to be signalled while the worker is still held. With the gate opened first, the
  // merged command could run as in normal operation and write the user-read flag too.
  manager_->GetStopEvent()->Set();
  gate_.Set();
  manager_.reset();  // joins the worker
  // The driver still points at the manager just destroyed, so the pointer is cleared before
  // anything uses it again.
  driver_.manager = nullptr;

  EXPECT_EQ(file_.QueryInt("SELECT TagValue FROM TaskBase WHERE TaskId=1"), 3);  // the absorber always runs
  EXPECT_EQ(file_.QueryInt("SELECT UserRead FROM TaskBase WHERE TaskId=1"), 0);
  EXPECT_EQ(StoredStatus(1), 7);
}

// A write queued around a re-initialise of its task: the stored status must
// be the one written last, never the reset.
struct ReInitCase {
  const char* label;
  // Posted in this order, so with {2, 1} the command for task 2 is queued and the one for task 1
  // joins it.
  std::vector<uint64_t> reinitialized;  // re-initialises posted between the two writes
  // S_OK when the write must queue behind a re-initialise, E_PENDING when it may join the first
  // status write.
  HRESULT lastPost;                     // posting the second status write
};

void PrintTo(const ReInitCase& row, std::ostream* out) { *out << row.label; }

class SetTaskReInitTest : public SetTaskCommandTest, public ::testing::WithParamInterface<ReInitCase> {};

// Guards against: a write merged into a command queued before a re-initialise
// of its task, so the reset lands after it.
TEST_P(SetTaskReInitTest, WriteAfterAReInitializeIsNotMergedAheadOfIt) {
  const ReInitCase& row = GetParam();
  HoldWorker();
  // This queued command is the one the last write could wrongly join. Merged there, status 4 would
  // run before the reset and be lost.
  ASSERT_EQ(Execute(Status(1, 7)), S_OK);
  for (uint64_t task : row.reinitialized) {
    HRESULT posted = manager_->ExecuteCommand(std::make_unique<ReInitializeCommand>(task));
    // Either answer is fine here: the first re-initialise gets its own place and a later one may
    // be absorbed.
    EXPECT_TRUE(posted == S_OK || posted == E_PENDING);
  }
  EXPECT_EQ(Execute(Status(1, 4)), row.lastPost);
  ReleaseAndFinish();
  EXPECT_EQ(StoredStatus(1), 4);
}

// In the second case the queued command belongs to task 2 but also resets the rows of task 1, so
// comparing its own task alone would wrongly let the write merge. In the third case nothing
// between the two writes touches task 1, so merging keeps the result and is expected.
INSTANTIATE_TEST_SUITE_P(
    Rows, SetTaskReInitTest,
    ::testing::Values(ReInitCase{"same_task", {1}, S_OK},
                      // The re-initialise of task 1 is absorbed by the one of task 2.
                      ReInitCase{"absorbed_by_another_tasks_reinitialize", {2, 1}, S_OK},
                      ReInitCase{"other_task_only", {2}, E_PENDING}),
    [](const auto& info) { return std::string(info.param.label); });

// What one command stores: the value shapes of the statements.
struct BindCase {
  const char* label;
  // Called inside the test, so the command is created once the fixture is up and not while the
  // cases are listed.
  std::function<CommandPtr()> make;
  std::string query;  // one value, as SQL quote() text
  std::string expected;
};

void PrintTo(const BindCase& row, std::ostream* out) { *out << row.label; }

class SetTaskBindTest : public SetTaskCommandTest, public ::testing::WithParamInterface<BindCase> {};

// Guards against: wrong byte layouts of stored blobs, a NUL where none
// belongs (or none where one does), lists joined wrongly, values bound to
// the wrong column.
TEST_P(SetTaskBindTest, StoresTheValueInItsShape) {
  const BindCase& row = GetParam();
  // The worker isn't held and nothing else is queued, so the command can't be absorbed and must
  // answer S_OK.
  ASSERT_EQ(Execute(row.make()), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(file_.QueryText(row.query), row.expected);
}

// There is a zero byte in the middle, so a value bound as text and cut at the first NUL would not
// match.
const std::array<uint8_t, 20> kHash = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0, 1,
                                       2,    3,    4,    5,    6,    7,    8,    9,    10, 0xFF};
// The same 20 bytes in the form SQL quote() gives a blob; change both together.
const std::string kHashText = "X'0123456789ABCDEF000102030405060708090AFF'";
// The second item has four different bytes, which makes the byte order visible: 2 is stored as
// 02000000 and 0x01020304 as 04030201, low byte first.
const uint32_t kOrder[] = {2, 0x01020304};
const uint64_t kSubTasks[] = {5, 0x0102030405060708};
// C++ has no arrays of length zero, so this one has an element and the case takes a span of length
// 0 over it.
const uint64_t kNoSubTasks[1] = {};
const std::u16string kTrackers[] = {u"udp://a", u"http://b"};
const int32_t kFile0[] = {0};
const int32_t kFiles12[] = {1, 2};
const int32_t kFiles02[] = {0, 2};
const uint64_t kTask1[] = {1};
const uint64_t kTasks12[] = {1, 2};

std::vector<BindCase> BindCases() {
  // The list commands must reach only the listed rows. Status 3 for files 0 and 2 leaves file 1 at
  // NULL, shown as '-'. For the choice commands the first list is set to 1 and the second to 0,
  // and one of the two lists may be empty.
  return {
      {"cid_blob", [] { return Make<CSetTaskCidCommand>(uint64_t{1}, Bytes(kHash)); },
       "SELECT quote(Cid) FROM TaskBase WHERE TaskId=1", kHashText},
      {"no_gcid_stores_no_bytes", [] { return Make<CSetTaskGcidCommand>(uint64_t{1}, Bytes()); },
       "SELECT ifnull(length(Gcid), 0) FROM TaskBase WHERE TaskId=1", "0"},
      {"request_header_utf8_without_nul",
       [] { return Make<CSetP2spTaskHttpRequestHeaderCommand>(uint64_t{1}, Utf8Blob{u"A: \u00e9"}); },
       "SELECT quote(HttpRequestHeader) FROM P2spTask WHERE TaskId=1", "X'413A20C3A9'"},
      {"user_data_with_nul", [] { return Make<CSetTaskUserDataCommand>(uint64_t{1}, NulTerminatedBlob{"de"}); },
       "SELECT quote(UserData) FROM TaskBase WHERE TaskId=1", "X'646500'"},
      {"file_order_u32_items", [] { return Make<CSetBtTaskDownloadFileOrderDataCommand>(uint64_t{1}, U32ListBlob{kOrder}); },
       "SELECT quote(DownloadFileOrderData) FROM BtTask WHERE TaskId=1", "X'0200000004030201'"},
      {"sub_task_order_u64_items", [] { return Make<CSetGroupTaskSubTaskOrderCommand>(uint64_t{1}, U64ListBlob{kSubTasks}); },
       "SELECT quote(SubTaskOrder) FROM GroupTask WHERE TaskId=1", "X'05000000000000000807060504030201'"},
      {"empty_sub_task_order",
       [] { return Make<CSetGroupTaskSubTaskOrderCommand>(uint64_t{1}, U64ListBlob{std::span(kNoSubTasks, 0)}); },
       "SELECT ifnull(length(SubTaskOrder), 0) FROM GroupTask WHERE TaskId=1", "0"},
      {"trackers_joined_by_newline", [] { return Make<CSetBtTaskTrackerUrlCommand>(uint64_t{1}, LineList{kTrackers}); },
       "SELECT replace(replace(Tracker, char(10), '|'), char(0), '') FROM BtTask WHERE TaskId=1", "udp://a|http://b"},
      {"resource_query_info_both_tables",
       [] { return Make<CSetTaskResourceQueryInfoCommand>(uint64_t{1}, Bytes(kHash), int64_t{1} << 40); },
       "SELECT quote(ResourceQueryCid) || ResourceQuerySize FROM TaskBase, P2spTask "
       "WHERE TaskBase.TaskId=1 AND P2spTask.TaskId=1",
       kHashText + std::to_string(int64_t{1} << 40)},
      {"data_trans_status_order",
       [] { return Make<CSetTaskDataTransStatusCommand>(uint64_t{1}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}); },
       "SELECT TotalReceiveSize||','||TotalSendSize||','||TotalReceiveValidSize||','||DownloadingPeriod "
       "FROM TaskBase WHERE TaskId=1",
       "1,2,3,4"},
      {"block_info_and_channel_totals",
       [] {
         // Static, so the 24 bytes are still there after the lambda returns, when the command runs
         // on the worker.
         static const uint8_t kBlocks[24] = {7};
         return Make<CSetTaskBlockInfoCommand>(uint64_t{1}, Bytes(kBlocks), ChannelReceiveSizes{1, 2, 3, 4, 5, 6, 7});
       },
       "SELECT length(BlockInfo)||':'||OriginReceiveSize||P2pReceiveSize||P2sReceiveSize||OfflineReceiveSize||"
       "VipReceiveSize||InnerNatReceiveSize||FreeDcdnReceiveSize FROM TaskBase WHERE TaskId=1",
       "24:1234567"},
      {"file_value_then_id_then_index",
       [] { return Make<CSetBtTaskFileNameCommand>(uint64_t{1}, int32_t{1}, Text(u"b.txt")); },
       "SELECT group_concat(FileIndex||'='||(FileName IS NOT NULL)) FROM BtFile WHERE BtTaskId=1", "0=0,1=1,2=0"},
      {"download_one_selected_two_deselected",
       [] { return Make<CSetBtTaskDownloadFileCommand>(uint64_t{1}, std::span(kFile0), std::span(kFiles12)); },
       "SELECT group_concat(Download) FROM BtFile WHERE BtTaskId=1", "1,0,0"},
      {"file_status_list", [] { return Make<CSetBtTaskFileStatusCommand>(uint64_t{1}, int32_t{3}, std::span(kFiles02)); },
       "SELECT group_concat(ifnull(Status,'-')) FROM BtFile WHERE BtTaskId=1", "3,-,3"},
      {"download_sub_tasks",
       [] { return Make<CSetGroupTaskDownloadSubTaskCommand>(std::span(kTask1), std::span<const uint64_t>()); },
       "SELECT group_concat(ifnull(DownloadSubTask,'-')) FROM TaskBase ORDER BY TaskId", "1,-"},
      {"download_sub_task_list",
       [] { return Make<CSetGroupTaskDownloadSubTaskCommand>(std::span<const uint64_t>(), std::span(kTasks12)); },
       "SELECT group_concat(DownloadSubTask) FROM TaskBase ORDER BY TaskId", "0,0"},
      {"insert_into_group", [] { return Make<CGroupTaskInsertTaskCommand>(uint64_t{9}, std::span(kTasks12)); },
       "SELECT group_concat(GroupTaskId) FROM TaskBase ORDER BY TaskId", "9,9"},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, SetTaskBindTest, ::testing::ValuesIn(BindCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// With both lists empty there is nothing to write. Create then answers 1, the value of S_FALSE,
// which passes a SUCCEEDED check, so a caller has to look at the exact code or the pointer before
// posting.
TEST(SetTaskCommandCreation, EmptyChoiceListsMakeNoCommand) {
  std::unique_ptr<CSetBtTaskDownloadFileCommand> files;
  EXPECT_EQ(CSetBtTaskDownloadFileCommand::Create(files, uint64_t{1}, std::span<const int32_t>(),
                                                  std::span<const int32_t>()),
            1);
  EXPECT_EQ(files, nullptr);
  std::unique_ptr<CSetGroupTaskDownloadSubTaskCommand> subTasks;
  EXPECT_EQ(CSetGroupTaskDownloadSubTaskCommand::Create(subTasks, std::span<const uint64_t>(),
                                                        std::span<const uint64_t>()),
            1);
  EXPECT_EQ(subTasks, nullptr);
}

// A failed absorbed write does not undo the others, and its failure reaches
// the diagnostic sink.
TEST_F(SetTaskCommandTest, FailedAbsorbedWriteLeavesTheOthersWrittenAndIsLogged) {
  const std::filesystem::path log = tessary::test::MakeTempDir("setprops-log") / "log.txt";
  // Set before the commands are posted, so the variable is in place when the failing write is
  // reported.
  setenv("TESSARY_LOG", log.c_str(), 1);
  // Makes the file size write fail when it executes; posting it still succeeds.
  file_.Exec("DROP TABLE BtFile");
  HoldWorker();
  ASSERT_EQ(Execute(Status(1, 5)), S_OK);
  ASSERT_EQ(Execute(Make<CSetBtTaskFileSizeCommand>(uint64_t{1}, int32_t{0}, int64_t{10})), E_PENDING);
  ASSERT_EQ(Execute(Make<CSetTaskNameCommand>(uint64_t{1}, Text(u"kept"))), E_PENDING);
  ReleaseAndFinish();
  // The environment belongs to the whole process, so the variable must not stay set for later
  // tests.
  unsetenv("TESSARY_LOG");

  EXPECT_EQ(StoredStatus(1), 5);
  // The name was queued after the failing write, so its entry shows that the run went on past the
  // failure.
  EXPECT_EQ(WriteLog(), "status1=5 name1=kept");
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("set-property write failed for task 1"), std::string::npos) << text;
}

}  // namespace
}  // namespace QzTessary

namespace QzTessary {
namespace {

// The task manager's own maker: each change a task posts must land in the
// column it names, or a stored task forgets it at the next start.
TEST_F(SetTaskCommandTest, TheStoredMakerWritesEachChangeToItsColumns) {
  CStoredTaskPropertyCommandMaker maker;
  // Held by this frame only: never released to 0.
  tessary::test::TestTaskExtra blocks;
  blocks.AddRef();
  // Two blocks are expected to take 48 bytes in BlockInfo, 24 for each.
  blocks.SetLoadedBlockList({{0, 10, 0}, {10, 30, 4}});
  // The fifth and seventh totals are the ones checked, packed into one number: 20 * 100 + 5 =
  // 2005.
  blocks.SetChannelReceiveSizes({10, 0, 0, 0, 20, 0, 5});
  // Makes a maker call for one numeric property of task 1. Property and value are captured by copy
  // because they are gone once this lambda returns; the maker is captured by reference and
  // outlives the table.
  auto full = [&](TaskFullProperty property, uint64_t value) {
    return [&maker, property, value](CommandPtr& c) { return maker.MakeFullPropertyCommand(1, property, value, c); };
  };
  struct Change {
    const char* label;
    std::function<HRESULT(CommandPtr&)> make;
    // Any SQL expression over a TaskBase row, not just a column name: "length(Name) > 0" yields 1
    // once a name is stored.
    const char* column;
    int64_t stored;
  };
  // Some rows convert their input. User read 7 is stored as 1, and "k=v" takes 4 bytes with its
  // closing NUL. The maker takes its transfer values as received, valid, sent and period, while
  // CSetTaskDataTransStatusCommand takes sent before valid; 10, 9, 8 and 7 would reveal a missed
  // swap.
  const Change changes[] = {
      {"status", [&](CommandPtr& c) { return maker.MakeStatusCommand(1, 5, 77, c); }, "Status", 5},
      {"status time", [&](CommandPtr& c) { return maker.MakeStatusCommand(1, 5, 77, c); }, "StatusChangeTime", 77},
      {"user read", [&](CommandPtr& c) { return maker.MakeUserReadCommand(1, 7, c); }, "UserRead", 1},
      {"playable", [&](CommandPtr& c) { return maker.MakePlayableCommand(1, TRUE, c); }, "Playable", 1},
      {"recycle time", [&](CommandPtr& c) { return maker.MakeRemovingToRecycleTimeCommand(1, 99, 98, c); },
       "RemovingToRecycleTime", 99},
      {"tag", [&](CommandPtr& c) { return maker.MakeTagValueCommand(1, 0x42, c); }, "TagValue", 0x42},
      {"completion", [&](CommandPtr& c) { return maker.MakeCompletionTimeCommand(1, 1234, c); }, "CompletionTime", 1234},
      {"size", [&](CommandPtr& c) { return maker.MakeResourceSizeCommand(1, 1LL << 40, c); }, "ResourceSize",
       1LL << 40},
      {"file created", [&](CommandPtr& c) { return maker.MakeFileCreatedCommand(1, TRUE, c); }, "FileCreated", 1},
      {"addition flags", [&](CommandPtr& c) { return maker.MakeAdditionFlagCommand(1, 3, c); }, "AdditionFlag", 3},
      {"received", [&](CommandPtr& c) { return maker.MakeDataTransStatusCommand(1, 10, 9, 8, 7, c); },
       "TotalReceiveSize", 10},
      {"valid received", [&](CommandPtr& c) { return maker.MakeDataTransStatusCommand(1, 10, 9, 8, 7, c); },
       "TotalReceiveValidSize", 9},
      {"sent", [&](CommandPtr& c) { return maker.MakeDataTransStatusCommand(1, 10, 9, 8, 7, c); }, "TotalSendSize",
       8},
      {"period", [&](CommandPtr& c) { return maker.MakeDataTransStatusCommand(1, 10, 9, 8, 7, c); },
       "DownloadingPeriod", 7},
      {"name", [&](CommandPtr& c) { return maker.MakeNameCommand(1, u"n", c); }, "length(Name) > 0", 1},
      {"save path", [&](CommandPtr& c) { return maker.MakeSavePathCommand(1, u"/d/", c); }, "length(SavePath) > 0", 1},
      {"description", [&](CommandPtr& c) { return maker.MakeDescriptionCommand(1, u"x", c); },
       "length(Description) > 0", 1},
      {"failure code", full(TaskFullProperty::kFailureErrorCode, 17), "FailureErrorCode", 17},
      {"special type", full(TaskFullProperty::kSpecialType, 2), "SpecialType", 2},
      {"open on complete", full(TaskFullProperty::kOpenOnComplete, 1), "OpenOnComplete", 1},
      {"vip necessary", full(TaskFullProperty::kVipResourceEnableNecessary, 1), "VipResourceEnableNecessary", 1},
      {"consumed vip", full(TaskFullProperty::kConsumedVipSize, 1LL << 33), "ConsumedVipSize", 1LL << 33},
      {"forbidden", full(TaskFullProperty::kForbidden, 1), "Forbidden", 1},
      {"creation request", full(TaskFullProperty::kCreationRequestType, 4), "CreationRequestType", 4},
      {"product info", [&](CommandPtr& c) { return maker.MakeFullTextCommand(1, TaskFullProperty::kProductInfo, u"p", c); },
       "length(ProductInfo) > 0", 1},
      {"origin", [&](CommandPtr& c) { return maker.MakeFullTextCommand(1, TaskFullProperty::kOrigin, u"o", c); },
       "length(Origin) > 0", 1},
      {"user data", [&](CommandPtr& c) { return maker.MakeUserDataCommand(1, "k=v", c); }, "length(UserData)", 4},
      {"block list", [&](CommandPtr& c) { return maker.MakeBlockInfoCommand(1, blocks, c); }, "length(BlockInfo)",
       48},
      {"block list's channel totals", [&](CommandPtr& c) { return maker.MakeBlockInfoCommand(1, blocks, c); },
       "VipReceiveSize * 100 + FreeDcdnReceiveSize", 2005},
  };
  for (const Change& change : changes) {
    // The same column of task 2 is read before and after, to catch a statement that isn't limited
    // to its task. NULL is mapped to -1 so that an unset column can be compared as a number.
    const std::string other = std::string("SELECT ifnull(") + change.column + ", -1) FROM TaskBase WHERE TaskId=2";
    const int64_t otherBefore = file_.QueryInt(other);
    CommandPtr command;
    ASSERT_EQ(change.make(command), S_OK) << change.label;
    ASSERT_NE(command, nullptr) << change.label;
    ASSERT_EQ(Execute(std::move(command)), S_OK) << change.label;
    // Each change is finished before the next is posted, so none are merged and the value read is
    // the one just written.
    ASSERT_TRUE(PumpUntilIdle()) << change.label;
    EXPECT_EQ(file_.QueryInt(std::string("SELECT ") + change.column + " FROM TaskBase WHERE TaskId=1"),
              change.stored)
        << change.label;
    EXPECT_EQ(file_.QueryInt(other), otherBefore) << change.label << ": another task's row changed";
  }
}

}  // namespace
}  // namespace QzTessary
