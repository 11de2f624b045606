// The engine crash hand-shake: a veto ends the engine worker, otherwise the
// engine restarts with the settings replayed; a stop during the wait lets
// the worker go.

#include "tessary/ResultCodes.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/proxy/CEngineProxySetting.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

class CrashTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    Start();
  }

  int64_t InitCount() const { return engine_.Control(kBrevixCallCount, 0, 0, "QZ_Init"); }

  // The next global query finds the engine gone.
  void CrashOnNextTick() {
    ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryGlobalStat"), 0);
    Tick();
  }
};

TEST_F(CrashTest, WithoutAVetoTheEngineRestartsWithTheSettingsReplayed) {
  platform::BstrHolder name(u"user"), id(u"42"), jump(u"key"), version(u"9.9");
  kernel_->SetUserInfo(name.Get(), nullptr, id.Get(), nullptr);
  kernel_->SetJumpKey(jump.Get());
  kernel_->SetListenPort(6881, 6882);
  kernel_->SetProductVersion(version.Get());
  ASSERT_EQ(kernel_->SetApplicationSpeedLimit(0, 204800, 1048576, TRUE, 0xFFFFFFFF, nullptr), S_OK);
  Drain();
  ASSERT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetDownloadSpeedLimit"), 1);
  sink_.log.clear();

  CrashOnNextTick();
  ASSERT_TRUE(PumpUntil([&] { return InitCount() == 2; }));
  EXPECT_EQ(sink_.log, (std::vector<std::string>{"Crashed", "Restarting", "Restarted"}));
  EXPECT_EQ(kernel_->GetCrashHandshakeAnswer(), 0);
  // The new instance got the settings through its init block.
  EXPECT_EQ(engine_.LastCall("QZ_Init"), "|40|4294967295|6881|9.9");
  // The permanent limit reaches the new instance at once, unchanged as it is.
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetDownloadSpeedLimit"), 2);
  EXPECT_EQ(engine_.LastCall("QZ_SetDownloadSpeedLimit"), "1024");
  EXPECT_EQ(engine_.LastCall("QZ_SetUploadSpeedLimit"), "200");

  // User name, user id and jump key are cleared by the replay; setting them
  // again counts as a change.
  BSTR storedName = nullptr, storedId = nullptr, storedJump = nullptr;
  ASSERT_EQ(kernel_->GetUserInfo(&storedName, &storedId), S_OK);
  ASSERT_EQ(kernel_->GetJumpKey(&storedJump), S_OK);
  EXPECT_EQ(storedName, nullptr);
  EXPECT_EQ(storedId, nullptr);
  EXPECT_EQ(storedJump, nullptr);
  sink_.propertyIds.clear();
  kernel_->SetUserInfo(name.Get(), nullptr, id.Get(), nullptr);
  EXPECT_EQ(sink_.propertyIds, std::vector<LONG>{QzTessary::TPI_UserInfo});

  // The engine answers again.
  RecordingCallback callback;
  EXPECT_EQ(kernel_->RequestDefaultListenPortAsync(&callback, 1), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !callback.results.empty(); }));
  EXPECT_EQ(callback.results, std::vector<HRESULT>{E_FAIL});
}

// The new instance counts from zero; what the old one moved stays in the
// kernel's totals.
TEST_F(CrashTest, ByteTotalsCarryOverTheRestart) {
  uint32_t before = StartEngineTask();
  ASSERT_NE(before, 0u);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, before, 100000), 0);
  Tick();
  Drain();
  int rate = 0;
  ULONGLONG total = 0;
  ASSERT_EQ(kernel_->GetBandwidth(0, &rate, &total), S_OK);
  ASSERT_EQ(total, 100000u);

  CrashOnNextTick();
  ASSERT_TRUE(PumpUntil([&] { return InitCount() == 2; }));
  uint32_t after = StartEngineTask();
  ASSERT_NE(after, 0u);
  ASSERT_EQ(engine_.Control(kBrevixAdvance, after, 400), 0);
  Tick();
  Drain();
  ASSERT_EQ(kernel_->GetBandwidth(0, &rate, &total), S_OK);
  EXPECT_EQ(total, 100400u);
}

TEST_F(CrashTest, ARestartedEngineHasNoProxyHeldByTheOldInstancesTasks) {
  QzTessary::CEngineProxySetting& engineProxy = QzTessary::CEngineProxySetting::Instance();
  ie_proxy_info corp{kProxyTypeHttp, u"corp", 8080, u"", u""};
  ie_proxy_info home{kProxyTypeSocks, u"home", 1080, u"", u""};
  ASSERT_EQ(engineProxy.Apply(3, corp), S_OK);
  ASSERT_EQ(engineProxy.Apply(4, home), KRN_E_INVALID_STATE);
  CrashOnNextTick();
  ASSERT_TRUE(PumpUntil([&] { return InitCount() == 2; }));
  // Engine task 3 went with the old instance; its proxy binds nobody now.
  EXPECT_EQ(engineProxy.Apply(4, home), S_OK);
}

TEST_F(CrashTest, AnyVetoEndsTheWorkerAndLaterRequestsFailAtOnce) {
  RecordingSink second;  // does not veto
  ASSERT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&second)), S_OK);
  sink_.veto = TRUE;  // attached first
  sink_.log.clear();
  CrashOnNextTick();
  ASSERT_TRUE(PumpUntil([&] { return second.Count("Crashed") == 1; }));
  EXPECT_EQ(sink_.log, std::vector<std::string>{"Crashed"});
  EXPECT_EQ(second.Count("Restarting"), 0u);
  EXPECT_EQ(kernel_->GetCrashHandshakeAnswer(), 1);
  EXPECT_EQ(InitCount(), 1);

  RecordingCallback callback;
  EXPECT_EQ(kernel_->RequestDefaultListenPortAsync(&callback, 4), S_OK);
  EXPECT_EQ(callback.results, std::vector<HRESULT>{E_FAIL});
  kernel_->Uninitialize();
  kernel_->DetachEvent(static_cast<ITessaryEvent*>(&second));
  // The shut-down comes back skipped once the ended worker hands it over: a
  // stop right after the veto must not turn it into a go-on.
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_UnInit"), 0);
}

TEST_F(CrashTest, UninitializeDuringTheWaitLetsTheWorkerGo) {
  ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryGlobalStat"), 0);
  // The failed query is delivered before the crash message; the kernel
  // stops right there, before it could answer.
  struct Context {
    KernelObject* kernel;
    bool stopped = false;
  } context{kernel_.Get()};
  QzTessary::AQDL_QueryGlobalInfo(
      [](int, uint32_t, const QZGlobalStat*, void* user) {
        auto* context = static_cast<Context*>(user);
        context->kernel->Uninitialize();
        context->stopped = true;
        return 0;
      },
      &context);
  ASSERT_TRUE(PumpUntil([&] { return context.stopped; }));
  Drain();
  EXPECT_EQ(sink_.Count("Crashed"), 0u);
}

TEST_F(CrashTest, ACrashAfterTheStopEndsTheWorkerInsteadOfWaitingForever) {
  // The engine's shut-down itself finds the engine gone: nobody is left to
  // answer the hand-shake.
  ASSERT_EQ(engine_.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_UnInit"), 0);
  ASSERT_EQ(kernel_->Uninitialize(), S_OK);
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_UnInit"), 1);
}

}  // namespace
}  // namespace tessary::test
