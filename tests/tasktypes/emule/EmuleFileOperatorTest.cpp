// The file operator of an Emule task against the stand-in engine: VIP
// servers waiting for the engine task and handed to each new one, the
// verification record, and the flow records of the polls.

#include <string>

#include "task/CTaskExtra.h"
#include "task/fileop/ITaskFileOperator.h"
#include "task/flow/IResTypeFlow.h"
#include "taskmgr/info/ITaskVerifyInfo.h"
#include "taskmgr/info/IVipServerInfo.h"
#include "tessary/ResultCodes.h"
#include "tests/support/FlowTotals.h"
#include "tests/tasktypes/emule/EmuleTaskFixture.h"

namespace tessary::test {
namespace {

using namespace QzTessary;

class EmuleFileOperatorTest : public EmuleTaskFixture {
 protected:
  static platform::ComPtr<ITaskFileOperator> OperatorOf(CEmuleTask* task) {
    platform::ComPtr<ITaskFileOperator> fileOperator;
    EXPECT_EQ(FullOf(task).GetFileOperator(fileOperator.Out()), S_OK);
    return fileOperator;
  }
  static platform::ComPtr<IVipTaskFileOperator> VipOf(ITaskFileOperator* fileOperator) {
    platform::ComPtr<IVipTaskFileOperator> vip;
    EXPECT_EQ(fileOperator->QueryInterface(IID_IVipTaskFileOperator, vip.OutVoid()), S_OK);
    return vip;
  }
  static void AddServer(IVipTaskFileOperator* vip, const char16_t* url) {
    platform::ComPtr<IVipServerInfoSetting> server;
    ASSERT_EQ(vip->CreateVipServerInfoSetting(server.Out()), S_OK);
    server->SetUrl(url);
    IVipServerInfo* servers[] = {server.Get()};
    ASSERT_EQ(vip->AddServerResource(servers, 1, FALSE), S_OK);
  }
  int64_t Calls(const char* entry) { return engine_.Control(kBrevixCallCount, 0, 0, entry); }
};

// Guards against: one operator per call instead of the task's own, servers
// sent before there is an engine task (and lost), and servers lost at a
// stop, so that the engine task of the next start never gets them.
TEST_F(EmuleFileOperatorTest, ServersReachEveryNewEngineTask) {
  CEmuleTask* task = NewTask();
  ASSERT_NE(task, nullptr);
  platform::ComPtr<ITaskFileOperator> fileOperator = OperatorOf(task);
  ASSERT_TRUE(fileOperator);
  EXPECT_EQ(OperatorOf(task).Get(), fileOperator.Get());
  ITaskFileOperator* filled = fileOperator.Get();
  EXPECT_EQ(FullOf(task).GetFileOperator(&filled), E_INVALIDARG);
  ULONG index = 9;
  ASSERT_EQ(fileOperator->GetFileIndex(&index), S_OK);
  EXPECT_EQ(index, 0u);

  platform::ComPtr<IVipTaskFileOperator> vip = VipOf(fileOperator.Get());
  AddServer(vip.Get(), u"http://vip.example/a");
  const int64_t before = Calls("QZ_AddServer");
  StartInEngine(task);
  EXPECT_EQ(Calls("QZ_AddServer"), before + 1);
  EXPECT_NE(engine_.LastCall("QZ_AddServer").find("http://vip.example/a"), std::string::npos);

  task->StopInEngine();
  task->DeleteInEngine();
  Drain();
  ASSERT_FALSE(task->HasEngineTask());
  StartInEngine(task);
  EXPECT_EQ(Calls("QZ_AddServer"), before + 2) << "the new engine task gets the server again";
}

// Guards against: verification data accepted without an engine task (and
// silently lost), and the part hashes sent as block hashes or the AICH root
// left out of the Emule record.
TEST_F(EmuleFileOperatorTest, VerifyInfoGoesToTheEngineAsTheEmuleRecord) {
  CEmuleTask* task = NewTask();
  ASSERT_NE(task, nullptr);
  platform::ComPtr<ITaskFileOperator> fileOperator = OperatorOf(task);
  platform::ComPtr<ITaskVerifyInfoSetting> info;
  ASSERT_EQ(fileOperator->CreateVerifyInfoSetting(info.Out()), S_OK);
  info->SetFileSize(kEd2kSize);
  const BYTE partHashes[32] = {0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCD};
  info->SetBcidOrPartHash(partHashes, sizeof(partHashes));
  BYTE aich[20] = {};
  aich[0] = 0x5A;
  info->SetAichHash(aich);

  const int64_t before = Calls("QZ_SetEmuleTaskIndex");
  EXPECT_EQ(fileOperator->SetVerifyInfo(info.Get()), KRN_E_TASK_NOT_RUNNING);
  StartInEngine(task);
  EXPECT_EQ(Calls("QZ_SetEmuleTaskIndex"), before) << "nothing sent without an engine task";

  ASSERT_EQ(fileOperator->SetVerifyInfo(info.Get()), S_OK);
  Drain();
  ASSERT_EQ(Calls("QZ_SetEmuleTaskIndex"), before + 1) << "a record of the wrong size is refused by the engine";
  const std::string sent = engine_.LastCall("QZ_SetEmuleTaskIndex");
  EXPECT_NE(sent.find("|1048576|"), std::string::npos) << sent;
  EXPECT_NE(sent.find("|5A000000"), std::string::npos) << "the AICH root: " << sent;
  EXPECT_NE(sent.find("AB0000000000000000000000000000CD"), std::string::npos) << "the part hashes: " << sent;
}

// Guards against: the engine's flow records of a poll never reaching the
// task, stored totals that a later load does not read back (the next
// engine task would count from zero and overwrite them), and flows that
// survive a re-download.
TEST_F(EmuleFileOperatorTest, PollsFeedTheStoredFlowTotalsAndAResetForgetsThem) {
  CEmuleTask* task = NewTask();
  ASSERT_NE(task, nullptr);
  const uint64_t id = task->CTask::GetBasic()->GetTaskId();
  ASSERT_EQ(static_cast<IEmuleTask*>(task)->Commit(), S_OK);
  ASSERT_TRUE(platform::RunUntil([&] { return RowCount("TaskBase", id) == 1; }, kLoadPumpTimeoutMs));
  const uint32_t handle = StartInEngine(task);
  ReceiveInTwoSteps(task, handle);

  platform::ComPtr<ITaskFileOperator> fileOperator = OperatorOf(task);
  const FlowTotalMap received{{{0u, 0u}, 301000u}};
  EXPECT_EQ(FlowTotals(fileOperator.Get()), received);
  ASSERT_TRUE(platform::RunUntil(
      [&] { return !TextColumn("TaskBase", "hex(OptionalChannelDataSize)", id).empty(); }, kLoadPumpTimeoutMs));
  Drain();
  CEmuleTask* loaded = LoadBack(id, TT_Emule, 2);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(FlowTotals(OperatorOf(loaded).Get()), received);

  FullOf(task).ResetStatistics();
  IResTypeFlow** flows = nullptr;
  ULONG types = 0;
  EXPECT_EQ(fileOperator->GetFlowInfo(&flows, &types), S_OK);
  EXPECT_EQ(types, 0u);
  EXPECT_EQ(flows, nullptr);
}

}  // namespace
}  // namespace tessary::test
