// The file operator of a P2sp task, reached through its full object: VIP
// resources waiting for and reaching the engine, verification data, the
// engine queries and the flow totals it stores.

#include "task/fileop/CP2spTaskFileOperator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/BstrHolder.h"
#include "platform/text/Utf8.h"
#include "task/flow/IResTypeFlow.h"
#include "task/ranges/IUnRecvdRangeInfo.h"
#include "taskmgr/info/ITaskVerifyInfo.h"
#include "tessary/ResultCodes.h"
#include "tests/tasktypes/p2sp/P2spExtraWorld.h"
#include "tests/tasktypes/p2sp/RecordingFileOperatorEngine.h"

namespace tessary::test {
namespace {

template <class Callback>
class Recorder : public platform::ObjectRoot, public Callback {
 public:
  static std::span<const platform::InterfaceEntry> InterfaceMap() {
    static constexpr platform::InterfaceEntry kMap[] = {platform::InterfaceEntryFor<Recorder, Callback>()};
    return kMap;
  }
  std::vector<std::string> heard;
};

class PlayRecorder : public Recorder<ITaskFileOperatorQueryPlayInfoCallback> {
 public:
  HRESULT OnQueryPlayInfo(ITaskFileOperator*, HRESULT result, ULONG value, BSTR text, LONG cookie) override {
    heard.push_back(std::to_string(result) + " " + std::to_string(value) + " " +
                    platform::Utf16ToUtf8(std::u16string(text, SysStringLen(text))) + " " + std::to_string(cookie));
    return S_OK;
  }
};

class IndexRecorder : public Recorder<ITaskFileOperatorQueryIndexInfoCallback> {
 public:
  HRESULT OnQueryIndexInfo(ITaskFileOperator*, HRESULT result, const BYTE* cid, const BYTE* gcid, ULONGLONG size,
                           LONG cookie) override {
    heard.push_back(std::to_string(result) + " " + (cid != nullptr ? std::to_string(cid[0]) : "-") + " " +
                    (gcid != nullptr ? std::to_string(gcid[19]) : "-") + " " + std::to_string(size) + " " +
                    std::to_string(cookie));
    return S_OK;
  }
};

class RangeRecorder : public Recorder<ITaskFileOperatorGetUnRecvdRangeArrayCallback> {
 public:
  HRESULT OnGetUnRecvdRangeArray(ITaskFileOperator* fileOperator, HRESULT result, LONG cookie) override {
    IUnRecvdRangeInfoList* list = nullptr;
    ULONG count = 99;
    if (SUCCEEDED(fileOperator->GetUnRecvdRangeList(&list))) {
      list->GetCount(&count);
      list->Release();
    }
    heard.push_back(std::to_string(result) + " count=" + std::to_string(count) + " " + std::to_string(cookie));
    return S_OK;
  }
};

class P2spFileOperatorTest : public P2spExtraWorld {
 protected:
  void SetUp() override {
    P2spExtraWorld::SetUp();
    extra_->SetFileOperatorEngine(fileEngine_);
    ASSERT_EQ(extra_->GetFileOperator(&operator_), S_OK);
    ASSERT_EQ(operator_->QueryInterface(IID_IVipTaskFileOperator, reinterpret_cast<void**>(&vip_)), S_OK);
  }
  void TearDown() override {
    vip_->Release();
    operator_->Release();
    P2spExtraWorld::TearDown();
  }

  platform::ComPtr<IVipServerInfoSetting> Server(const char16_t* url) {
    IVipServerInfoSetting* server = nullptr;
    EXPECT_EQ(vip_->CreateVipServerInfoSetting(&server), S_OK);
    server->SetUrl(url);
    server->SetMaxConnection(4);
    platform::ComPtr<IVipServerInfoSetting> held(server);
    server->Release();
    return held;
  }
  platform::ComPtr<IVipPeerInfoSetting> Peer(const char* id, const char16_t* ip, USHORT port) {
    IVipPeerInfoSetting* peer = nullptr;
    EXPECT_EQ(vip_->CreateVipPeerInfoSetting(&peer), S_OK);
    peer->SetPeerId(reinterpret_cast<const BYTE*>(id));
    peer->SetIp(ip);
    peer->SetTcpPort(port);
    platform::ComPtr<IVipPeerInfoSetting> held(peer);
    peer->Release();
    return held;
  }
  void StartEngineTask() {
    main_->SetEngineTaskId(kEngineTaskId);
    extra_->OnEngineTaskCreated();
  }

  RecordingFileOperatorEngine fileEngine_;
  ITaskFileOperator* operator_ = nullptr;
  IVipTaskFileOperator* vip_ = nullptr;
};

// Guards against: servers sent before the engine task exists (and lost),
// duplicates sent twice, URLs compared without regard to case, a server
// sent again at each later add.
TEST_F(P2spFileOperatorTest, ServersWaitForTheEngineTaskAndAreSentOnce) {
  auto a = Server(u"http://vip.example/a");
  auto again = Server(u"http://vip.example/a");
  auto upper = Server(u"http://vip.example/A");
  IVipServerInfo* first[] = {a.Get(), again.Get(), upper.Get()};
  EXPECT_EQ(vip_->AddServerResource(first, 3, FALSE), S_OK);
  EXPECT_TRUE(fileEngine_.calls.empty());

  StartEngineTask();
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{"77 addserver -1 http://vip.example/a max=4",
                                                         "77 addserver -1 http://vip.example/A max=4"}));

  fileEngine_.calls.clear();
  auto b = Server(u"http://vip.example/b");
  IVipServerInfo* second[] = {again.Get(), b.Get()};
  EXPECT_EQ(vip_->AddServerResource(second, 2, FALSE), S_OK);
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{"77 addserver -1 http://vip.example/b max=4"}));
}

// Guards against: replace keeping the old servers in the engine, a removal
// leaving a server in the engine, a pending server surviving a removal of all.
TEST_F(P2spFileOperatorTest, ReplaceAndRemoveDiscardWhatTheEngineHas) {
  StartEngineTask();
  auto a = Server(u"http://vip.example/a");
  auto b = Server(u"http://vip.example/b");
  IVipServerInfo* first[] = {a.Get(), b.Get()};
  vip_->AddServerResource(first, 2, FALSE);
  fileEngine_.calls.clear();

  auto c = Server(u"http://vip.example/c");
  IVipServerInfo* replacement[] = {c.Get()};
  vip_->AddServerResource(replacement, 1, TRUE);
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{"77 discardserver http://vip.example/a",
                                                         "77 discardserver http://vip.example/b",
                                                         "77 addserver -1 http://vip.example/c max=4"}));

  fileEngine_.calls.clear();
  IVipServerInfo* gone[] = {c.Get(), a.Get()};
  vip_->RemoveServerResource(gone, 2);
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{"77 discardserver http://vip.example/c"}));

  // A pending server is forgotten by a removal of all, so a new engine task never gets it.
  main_->SetEngineTaskId(QzTessary::CTask::kNoEngineTask);
  vip_->AddServerResource(first, 2, FALSE);
  vip_->RemoveServerResource(nullptr, 0);
  fileEngine_.calls.clear();
  StartEngineTask();
  EXPECT_TRUE(fileEngine_.calls.empty());
}

// Guards against: peers sent one by one instead of in one batch, a known
// peer sent twice, a removed peer left in the engine.
TEST_F(P2spFileOperatorTest, PeersGoToTheEngineInBatches) {
  auto p = Peer("PEER000000000001", u"10.0.0.1", 3076);
  auto q = Peer("PEER000000000002", u"10.0.0.2", 3077);
  auto samePeer = Peer("PEER000000000001", u"10.0.0.1", 3076);
  IVipPeerInfo* peers[] = {p.Get(), q.Get(), samePeer.Get()};
  vip_->AddPeerResource(peers, 3, FALSE);
  EXPECT_TRUE(fileEngine_.calls.empty());
  StartEngineTask();
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{
                                   "77 addpeers PEER000000000001@10.0.0.1:3076 PEER000000000002@10.0.0.2:3077"}));
  fileEngine_.calls.clear();
  IVipPeerInfo* gone[] = {q.Get()};
  vip_->RemovePeerResource(gone, 1);
  // A description of nothing but an id names that peer; one that differs
  // in its address names another.
  auto byIdOnly = Peer("PEER000000000001", u"", 0);
  auto elsewhere = Peer("PEER000000000001", u"10.0.0.9", 3076);
  IVipPeerInfo* named[] = {elsewhere.Get(), byIdOnly.Get()};
  vip_->RemovePeerResource(named, 2);
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{"77 discardpeers PEER000000000002",
                                                         "77 discardpeers PEER000000000001"}));
  fileEngine_.calls.clear();
  vip_->AddPeerResource(peers, 3, FALSE);
  vip_->RemovePeerResource(nullptr, 0);
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{
                                   "77 addpeers PEER000000000001@10.0.0.1:3076 PEER000000000002@10.0.0.2:3077",
                                   "77 discardpeers PEER000000000001 PEER000000000002"}));
}

// Guards against: VIP servers and peers lost at a stop (the stopped engine
// task took them), or never handed to the engine task of the next start.
TEST_F(P2spFileOperatorTest, AStopKeepsTheResourcesForTheNextStart) {
  StartEngineTask();
  auto a = Server(u"http://vip.example/a");
  auto b = Server(u"http://vip.example/b");
  IVipServerInfo* servers[] = {a.Get()};
  vip_->AddServerResource(servers, 1, FALSE);
  auto p = Peer("PEER000000000001", u"10.0.0.1", 3076);
  IVipPeerInfo* peers[] = {p.Get()};
  vip_->AddPeerResource(peers, 1, FALSE);

  extra_->ClearEngineData();
  main_->SetEngineTaskId(QzTessary::CTask::kNoEngineTask);
  IVipServerInfo* later[] = {b.Get()};
  vip_->AddServerResource(later, 1, FALSE);
  fileEngine_.calls.clear();
  StartEngineTask();
  EXPECT_EQ(fileEngine_.calls, (std::vector<std::string>{"77 addserver -1 http://vip.example/a max=4",
                                                         "77 addserver -1 http://vip.example/b max=4",
                                                         "77 addpeers PEER000000000001@10.0.0.1:3076"}));
}

// Guards against: verification data accepted without an engine task (and
// silently lost), an extension name written past the engine's record.
TEST_F(P2spFileOperatorTest, VerifyInfoNeedsARunningTaskAndStaysInsideTheRecord) {
  ITaskVerifyInfoSetting* info = nullptr;
  ASSERT_EQ(operator_->CreateVerifyInfoSetting(&info), S_OK);
  info->SetFileSize(4096);
  const BYTE hashes[40] = {7};
  info->SetBcidOrPartHash(hashes, sizeof(hashes));
  const std::u16string longName(400, u'x');
  info->SetFileExternName(longName.c_str());

  EXPECT_EQ(operator_->SetVerifyInfo(info), KRN_E_TASK_NOT_RUNNING);
  EXPECT_EQ(operator_->SetVerifyInfo(nullptr), E_INVALIDARG);
  EXPECT_TRUE(fileEngine_.calls.empty());

  StartEngineTask();
  EXPECT_EQ(operator_->SetVerifyInfo(info), S_OK);
  ASSERT_EQ(fileEngine_.calls.size(), 1u);
  EXPECT_EQ(fileEngine_.calls[0], "77 index size=4096 ext=" + std::string(kQZExtensionNameBytes - 1, 'x') + " hashes=40");
  EXPECT_EQ(fileEngine_.lastIndex.head.cbSize, sizeof(QZP2spTaskIndexInfo));
  info->Release();
}

// Guards against: a skipped or failed query reported as success, the
// answer's fields misread, a callback never heard.
TEST_F(P2spFileOperatorTest, QueriesReportTheEngineAnswerOrAFailure) {
  platform::ComPtr<platform::ComObject<PlayRecorder>> play;
  platform::ComPtr<platform::ComObject<IndexRecorder>> index;
  ASSERT_EQ(platform::ComObject<PlayRecorder>::Create(play), S_OK);
  ASSERT_EQ(platform::ComObject<IndexRecorder>::Create(index), S_OK);
  for (LONG cookie : {1, 2}) {
    operator_->QueryPlayInfoAsync(play.Get(), cookie);
    operator_->QueryIndexInfoAsync(index.Get(), cookie);
  }
  QZPlayInfo answer{};
  answer.value = 42;
  answer.text = u"play";
  fileEngine_.playInfo[0](true, &answer);
  fileEngine_.playInfo[1](false, nullptr);
  QZTaskIndex record{};
  record.fileSize = 1234;
  record.cid[0] = 9;
  record.gcid[19] = 8;
  fileEngine_.index[0](true, &record);
  fileEngine_.index[1](false, nullptr);
  EXPECT_EQ(play->heard, (std::vector<std::string>{"0 42 play 1", std::to_string(E_FAIL) + " 0  2"}));
  EXPECT_EQ(index->heard, (std::vector<std::string>{"0 9 8 1234 1", std::to_string(E_FAIL) + " - - 0 2"}));
}

// Guards against: a range list handed out before any answer, a failed
// answer leaving the previous ranges in place.
TEST_F(P2spFileOperatorTest, RangeAnswersRefillTheLastList) {
  IUnRecvdRangeInfoList* list = nullptr;
  EXPECT_EQ(operator_->GetUnRecvdRangeList(&list), E_FAIL);
  platform::ComPtr<platform::ComObject<RangeRecorder>> recorder;
  ASSERT_EQ(platform::ComObject<RangeRecorder>::Create(recorder), S_OK);
  operator_->GetUnRecvdRangeArrayAsync(recorder.Get(), 5);
  operator_->GetUnRecvdRangeArrayAsync(recorder.Get(), 6);
  const QZRange ranges[] = {{0, 10}, {20, 5}};
  const QZRangeArrayInfo answer{2, ranges, 1};
  fileEngine_.ranges[0](true, &answer);
  fileEngine_.ranges[1](false, nullptr);
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"0 count=2 5", std::to_string(E_FAIL) + " count=0 6"}));
}

// Guards against: a client holding only the operator losing its task, and
// the pin never given back.
TEST_F(P2spFileOperatorTest, AClientHoldingTheOperatorPinsTheFullObject) {
  auto count = [&] {
    extra_->AddRef();
    return extra_->Release();
  };
  const ULONG held = count();
  operator_->AddRef();
  EXPECT_EQ(count(), held);  // already pinned by the fixture's reference
  operator_->Release();
  vip_->Release();
  operator_->Release();
  EXPECT_EQ(count(), held - 1);
  ASSERT_EQ(extra_->GetFileOperator(&(operator_ = nullptr)), S_OK);
  ASSERT_EQ(operator_->QueryInterface(IID_IVipTaskFileOperator, reinterpret_cast<void**>(&(vip_ = nullptr))), S_OK);
  EXPECT_EQ(count(), held);
  ITaskExtra* taskExtra = nullptr;
  ASSERT_EQ(operator_->GetTaskExtra(&taskExtra), S_OK);
  EXPECT_EQ(static_cast<void*>(taskExtra), static_cast<void*>(static_cast<ITaskExtra*>(extra_.Get())));
  taskExtra->Release();
}

// Guards against: flow totals not stored, or stored while unchanged.
TEST_F(P2spFileOperatorTest, AChangedFlowTotalIsStored) {
  auto& fileOperator = static_cast<QzTessary::CTaskFileOperator&>(*operator_);
  const QZOriginFlow origins[] = {{sizeof(QZOriginFlow), 2, 300}};
  const QZResourceFlow entry{sizeof(QZResourceFlow), 1, 1, origins};
  const QZTaskFlow flow{0, 1, &entry};
  fileOperator.UpdateFlowStatistics(&flow);
  fileOperator.UpdateFlowStatistics(&flow);
  EXPECT_EQ(Query("SELECT hex(OptionalChannelDataSize) FROM TaskBase"),
            "02000000010000000100000001000000020000002C01000000000000");
  EXPECT_EQ(Writes(), 1);
  IResTypeFlow** flows = nullptr;
  ULONG types = 0;
  ASSERT_EQ(operator_->GetFlowInfo(&flows, &types), S_OK);
  EXPECT_EQ(types, 1u);
  flows[0]->Release();
  EXPECT_EQ(operator_->FreeFlowInfo(flows), S_OK);
}

}  // namespace
}  // namespace tessary::test
