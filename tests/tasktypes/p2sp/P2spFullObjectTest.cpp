// The P2sp type with its real full object: options stored with the task's
// rows (secrets protected) and read back by a full-level load, and the
// content id of a finished file.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/util/FileCid.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"
#include "tasktypes/p2sp/CP2spTaskCalculateCidCommand.h"
#include "tasktypes/p2sp/CP2spTaskExtra.h"
#include "tasktypes/p2sp/CP2spTaskRowReader.h"
#include "tasktypes/p2sp/CP2spTaskTypeCreator.h"
#include "tasktypes/p2sp/P2spFullObjectHooks.h"
#include "tests/support/FlowTotals.h"
#include "tests/tasktypes/p2sp/P2spTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class P2spFullObjectTest : public P2spTaskFixture {
 protected:
  void SetUp() override {
    P2spTaskFixture::SetUp();
    InstallP2spFullObjectHooks(hooks_);
    taskMgr_.SetTypeCreator(TT_P2sp, &creator_);
    taskMgr_.SetRowReader(TT_P2sp, &reader_);
  }
  void TearDown() override {
    taskMgr_.SetTypeCreator(TT_P2sp, nullptr);
    taskMgr_.SetRowReader(TT_P2sp, nullptr);
    P2spTaskFixture::TearDown();
  }
  static CP2spTaskExtra* FullOf(CP2spTask* task) { return dynamic_cast<CP2spTaskExtra*>(task->CTask::GetExtra()); }
  static platform::ComPtr<ITaskFileOperator> OperatorOf(CP2spTask* task) {
    platform::ComPtr<ITaskFileOperator> fileOperator;
    EXPECT_EQ(FullOf(task)->GetFileOperator(fileOperator.Out()), S_OK);
    return fileOperator;
  }
  std::string Text(const std::string& sql) { return db_.QueryText(sql); }
  // The stored task `id` loaded again to its full level from a fresh record.
  CP2spTask* LoadFull(uint64_t id) { return LoadBack(id, TT_P2sp, 1); }

  CP2spTaskTypeCreator creator_{taskMgr_, hooks_};
  CP2spTaskRowReader reader_{taskMgr_, hooks_};
};

TEST_F(P2spFullObjectTest, OptionsAreStoredWithTheTaskAndLoadBack) {
  CP2spTask* task = NewTask();
  CP2spTaskExtra* full = FullOf(task);
  ASSERT_NE(full, nullptr);
  platform::BstrHolder cookie(u"sid=stored-secret-cookie"), header(u"Authorization: Bearer stored-secret"),
      agent(u"agent/3");
  ASSERT_EQ(full->SetCookie(cookie.Get()), S_OK);
  ASSERT_EQ(full->SetOriginRequestHeader(header.Get()), S_OK);
  ASSERT_EQ(full->SetUserAgent(agent.Get()), S_OK);
  ASSERT_EQ(full->SetOriginResourceThreadCount(8), S_OK);
  ASSERT_EQ(full->SetOriginResourceRetryStrategy(2, 30), S_OK);
  const uint64_t id = task->CTask::GetBasic()->GetTaskId();

  ASSERT_EQ(task->Commit(), S_OK);
  const std::string where = " FROM " + p2spTable_ + " WHERE TaskId=" + std::to_string(id);
  ASSERT_TRUE(platform::RunUntil([&] { return db_.QueryInt("SELECT COUNT(*)" + where) == 1; }, kLoadPumpTimeoutMs));
  EXPECT_EQ(Text("SELECT substr(Cookie, 1, 4)" + where), "TDP:");
  EXPECT_EQ(Text("SELECT hex(substr(HttpRequestHeader, 1, 4))" + where), "5444503A");  // "TDP:" as UTF-8
  EXPECT_EQ(Text("SELECT UserAgent" + where), "agent/3");
  EXPECT_EQ(db_.QueryInt("SELECT OriginResourceThreadCount" + where), 8);
  Drain();
  std::ifstream in(db_.Path(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.find("stored-secret"), std::string::npos);
  EXPECT_EQ(bytes.find(std::string("s\0t\0o\0r\0e\0d\0-\0s\0e\0c", 20)), std::string::npos);

  CP2spTask* again = LoadFull(id);
  ASSERT_NE(again, nullptr);
  CP2spTaskExtra* loaded = FullOf(again);
  ASSERT_NE(loaded, nullptr);
  const P2spTaskFullData& data = loaded->GetP2spData();
  EXPECT_EQ(data.Cookie, u"sid=stored-secret-cookie");
  EXPECT_EQ(data.OriginRequestHeader, u"Authorization: Bearer stored-secret");
  EXPECT_EQ(data.UserAgent, u"agent/3");
  EXPECT_EQ(data.OriginResourceThreadCount, 8u);
  EXPECT_EQ(data.OriginResourceRetryTimes, 2);
  EXPECT_EQ(data.OriginResourceRetryInterval, 30);
}

// Guards against: the engine's flow records of a P2sp task's polls being
// dropped, and stored totals that a later load does not read back.
TEST_F(P2spFullObjectTest, PollsFeedTheStoredFlowTotalsThatLoadBack) {
  CP2spTask* task = NewTask();
  ASSERT_NE(task, nullptr);
  const uint64_t id = task->CTask::GetBasic()->GetTaskId();
  ASSERT_EQ(task->Commit(), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return RowCount("TaskBase", id) == 1; }, kLoadPumpTimeoutMs));
  ReceiveInTwoSteps(task, StartInEngine(task));

  const FlowTotalMap received{{{0u, 0u}, 301000u}};
  EXPECT_EQ(FlowTotals(OperatorOf(task).Get()), received);
  ASSERT_TRUE(platform::RunUntil(
      [&] { return !TextColumn("TaskBase", "hex(OptionalChannelDataSize)", id).empty(); }, kLoadPumpTimeoutMs));
  Drain();
  CP2spTask* loaded = LoadFull(id);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(FlowTotals(OperatorOf(loaded).Get()), received);
}

// A row an older version wrote with the cookie in the clear is read as
// such and written back protected by the load.
TEST_F(P2spFullObjectTest, AClearCookieIsWrittenBackProtectedOnLoad) {
  CP2spTask* task = NewTask();
  const uint64_t id = task->CTask::GetBasic()->GetTaskId();
  ASSERT_EQ(task->Commit(), S_OK);
  const std::string where = " FROM " + p2spTable_ + " WHERE TaskId=" + std::to_string(id);
  ASSERT_TRUE(platform::RunUntil([&] { return db_.QueryInt("SELECT COUNT(*)" + where) == 1; }, kLoadPumpTimeoutMs));
  db_.Exec("UPDATE " + p2spTable_ + " SET Cookie='old=clear' WHERE TaskId=" + std::to_string(id));

  CP2spTask* again = LoadFull(id);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(FullOf(again)->GetP2spData().Cookie, u"old=clear");
  ASSERT_TRUE(platform::RunUntil([&] { return Text("SELECT substr(Cookie, 1, 4)" + where) == "TDP:"; },
                                 kLoadPumpTimeoutMs));
}

// The content id of the finished file, computed on the command's thread;
// a file that cannot be read leaves the id unknown.
TEST_F(P2spFullObjectTest, TheContentIdIsComputedFromTheFile) {
  std::ofstream(folder_ / "done.bin", std::ios::binary) << std::string(70000, 'c');
  struct Case {
    const char* label;
    const char16_t* name;
    bool computed;
  } cases[] = {
      {"readable file", u"done.bin", true},
      {"missing file", u"gone.bin", false},
      {"a name leaving the folder", u"../done.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CP2spTask* task = NewTask(u"http://example.invalid/x", u"placeholder.bin");
    task->SetNameField(c.name);
    std::unique_ptr<CP2spTaskCalculateCidCommand> command;
    ASSERT_EQ(CP2spTaskCalculateCidCommand::Create(*task, command), S_OK);
    ASSERT_EQ(taskMgr_.GetCommandMgr()->ExecuteCommand(command), S_OK);
    ASSERT_TRUE(platform::RunUntil([&] { return !taskMgr_.GetCommandMgr()->IsBusy(); }, kLoadPumpTimeoutMs));
    ASSERT_EQ(task->GetCidField() != nullptr, c.computed);
    EXPECT_EQ(FullOf(task)->IsPropertyVerify(0, 0), c.computed ? S_OK : S_FALSE);
    if (!c.computed) continue;
    uint8_t expected[20] = {};
    size_t length = sizeof expected;
    ASSERT_EQ(CalculateFileCid(Folder() + u"done.bin", expected, &length), 0);
    EXPECT_EQ(*task->GetCidField(), CHash20(expected, 20));
    // Known now: no second command.
    EXPECT_EQ(CP2spTaskCalculateCidCommand::Create(*task, command), S_FALSE);
    EXPECT_FALSE(command);
  }
}

}  // namespace
}  // namespace tessary::test
