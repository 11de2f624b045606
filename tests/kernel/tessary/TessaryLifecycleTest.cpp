// Both start-up phases against the engine stand-in, the initialise command,
// the stop, and the mends of a failed phase.

#include <sqlite3.h>

#include <fstream>

#include "foundation/storage/IStorageTransaction.h"
#include "foundation/util/AssertionFailure.h"
#include "tessary/ResultCodes.h"
#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/p2sp/CP2spDownloadHelper.h"
#include "foundation/util/ModuleFile.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

using QzTessary::kStartFlagDeferWorker;
using QzTessary::kStartFlagNoCategoryMgr;
using QzTessary::kStartFlagNoEngine;

// Runs SQL against a database file of the test.
void RunSql(const std::filesystem::path& file, const char* sql) {
  // sqlite3_open creates a missing file, which lets a test plant a database before the kernel's
  // first start. A failed ASSERT leaves only this helper: the calling test is marked as failed but
  // runs on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(KernelTest, BothPhasesCreateTheDatabaseAndFireInitializedOnceWithTheCallback) {
  ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "TaskDb.dat"));
  // Repeating the first phase is no error, and its null folder must not replace the one already in
  // force; the path check further down depends on that.
  EXPECT_EQ(kernel_->InitializeInitially(nullptr), S_FALSE);

  // The 7 is a cookie that comes back to the callback along with the result.
  ASSERT_EQ(kernel_->InitializeAsync(0, &callback_, 7), S_OK);
  // Starting from -1 shows that the later 0 was really written and not just left in place.
  int flags = -1;
  // No message has been pumped since the request, so the second phase is still under way.
  EXPECT_EQ(kernel_->GetInitializationInfo(&flags), E_PENDING);
  ASSERT_TRUE(PumpUntil([&] { return kernel_->IsStarted() == TRUE; }));
  EXPECT_EQ(kernel_->GetInitializationInfo(&flags), S_OK);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(sink_.Count("Initialized"), 1u);
  EXPECT_EQ(callback_.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(callback_.cookies, std::vector<ULONG>{7});
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_Init"), 1);

  // The caller's folder survives the second phase's null folder.
  BSTR path = nullptr;
  ASSERT_EQ(kernel_->GetStoragePath(&path), S_OK);
  EXPECT_EQ(platform::BstrView(path), FolderText(folder_));
  // The path comes back as a BSTR that the caller owns and has to free.
  SysFreeString(path);

  // A started kernel completes a further second phase at once.
  RecordingCallback again;
  EXPECT_EQ(kernel_->InitializeAsync(0, &again, 9), S_FALSE);
  // No pump stands between the call and this check, so the callback has to run inside
  // InitializeAsync itself.
  EXPECT_EQ(again.results, std::vector<HRESULT>{S_OK});
}

TEST_F(KernelTest, TwoSecondPhasesBeforeDeliveryShareOneCommand) {
  ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
  RecordingCallback second;
  ASSERT_EQ(kernel_->InitializeAsync(0, &callback_, 1), S_OK);
  // Nothing is pumped between the two requests, so the first is still undelivered. E_PENDING is a
  // failure code by its sign, yet the second callback is kept and later completes with S_OK.
  EXPECT_EQ(kernel_->InitializeAsync(0, &second, 2), E_PENDING);
  ASSERT_TRUE(PumpUntil([&] { return second.results.size() == 1; }));
  EXPECT_EQ(callback_.results, std::vector<HRESULT>{S_OK});
  EXPECT_EQ(second.results, std::vector<HRESULT>{S_OK});
  // The event comes twice for the two requests, while the engine is brought up just once.
  EXPECT_EQ(sink_.Count("Initialized"), 2u);
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_Init"), 1);
}

TEST_F(KernelTest, StoredMaxTaskIdRaisesTheCounterBeforeInitialized) {
  Start();  // the tables are made by the first start
  kernel_->Uninitialize();
  // A fresh kernel object makes sure the counter checked below comes from the database and not
  // from memory of the first run.
  kernel_ = NewKernel();
  RunSql(folder_ / "TaskDb.dat",
         "INSERT INTO Configuration (KeyName, ValueBigint, ValueString) VALUES ('MaxTaskId', 41, '')");
  Start();
  // The stored value is the highest id, and the counter stands one above it: 41 gives 42.
  EXPECT_EQ(kernel_->GetTaskMgr().GetTaskIdCounter(), 42u);
}

TEST_F(KernelTest, AConfigurationThatCannotBeReadFailsTheStartInsteadOfUsingDefaultCounters) {
  // The view occupies the name Configuration, so no table can be made under it, and it has no
  // KeyName column to read. The file is still a valid database, which is why the first phase
  // succeeds and only the second fails.
  RunSql(folder_ / "TaskDb.dat", "CREATE VIEW Configuration AS SELECT 1 AS Unrelated");
  ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
  ASSERT_EQ(kernel_->InitializeAsync(0, &callback_, 3), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !callback_.results.empty(); }));
  EXPECT_EQ(callback_.results, std::vector<HRESULT>{E_FAIL});
  EXPECT_FALSE(kernel_->IsStarted());
  EXPECT_EQ(sink_.Count("Initialized"), 0u);
  // Adding the two counts accepts either error code but insists on exactly one fatal error in
  // total.
  EXPECT_EQ(sink_.Count("FatalError 0") + sink_.Count("FatalError 1"), 1u);
  // The answer is S_FALSE and not E_PENDING: a failed start must not look like one still under
  // way.
  EXPECT_EQ(kernel_->GetInitializationInfo(nullptr), S_FALSE);
}

TEST_F(KernelTest, AFailedFirstPhaseLeavesACleanStateForARetry) {
  struct Case {
    const char* label;  // what makes the database unusable
    // Gets a new temporary folder and returns the folder to hand to the kernel, which need not
    // exist.
    std::function<std::filesystem::path(const std::filesystem::path&)> prepare;
  };
  const Case cases[] = {
      {"missing folder", [](const std::filesystem::path& base) { return base / "absent" / "deeper"; }},
      {"not a database",
       [](const std::filesystem::path& base) {
         // The text has no SQLite header. Since sqlite3_open does not read the file, the first
         // phase has to touch the content to notice this and answer with the open error.
         std::ofstream(base / "TaskDb.dat") << std::string(4096, 'x');
         return base;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case has its own kernel, and that same object goes through the failure, the stop and
    // the retry, so anything left over from the failure would show.
    auto kernel = NewKernel();
    auto bad = c.prepare(MakeTempDir(c.label));
    EXPECT_EQ(kernel->InitializeInitially(FolderText(bad).c_str()), KRN_E_DATABASE_OPEN_FAILED);
    EXPECT_EQ(kernel->Uninitialize(), S_OK);
    // The retry gets a folder of its own, so the database found there can only come from the
    // second attempt.
    auto good = MakeTempDir(std::string(c.label) + " retry");
    EXPECT_EQ(kernel->InitializeInitially(FolderText(good).c_str()), S_OK);
    EXPECT_TRUE(std::filesystem::exists(good / "TaskDb.dat"));
    EXPECT_EQ(kernel->Uninitialize(), S_OK);
  }
}

TEST_F(KernelTest, UninitializeFiresInOrderDetachesKernelSinksAndKeepsCrashSinks) {
  Start();
  RecordingSink crashOnly({IID_ITessaryDownloadCrashEvent});
  ASSERT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&crashOnly)), S_OK);
  // Drops the start-up entries, so the exact comparison below covers the stop alone.
  sink_.log.clear();
  EXPECT_EQ(kernel_->Uninitialize(), S_OK);
  EXPECT_EQ(sink_.log, (std::vector<std::string>{"Uninitializing", "Uninitialized"}));
  EXPECT_FALSE(kernel_->IsStarted());
  EXPECT_EQ(kernel_->GetInitializationInfo(nullptr), S_FALSE);
  // Stopping a stopped kernel succeeds as well, and the log keeps its two entries.
  EXPECT_EQ(kernel_->Uninitialize(), S_OK);
  EXPECT_EQ(sink_.log.size(), 2u);
  // The kernel sink was let go; the crash-only sink is still held.
  EXPECT_GT(crashOnly.References(), 0u);
  EXPECT_EQ(kernel_->DetachEvent(static_cast<ITessaryEvent*>(&crashOnly)), S_OK);
  EXPECT_EQ(crashOnly.References(), 0u);
}

// What the kernel still runs when each of its stop events comes.
class StopProbe final : public ITessaryEvent {
 public:
  // Keeps a plain pointer without a reference, so the probe adds nothing to the kernel's lifetime
  // and must not be used after it.
  explicit StopProbe(KernelObject* kernel) : kernel_(kernel) {}
  std::vector<std::string> seen;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_ITessaryEvent ? static_cast<ITessaryEvent*>(this) : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  // The constant counts suit an object on the stack: no Release by the kernel can destroy it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnInitialized(ITessary*) override { return S_OK; }
  HRESULT OnUninitializing(ITessary*) override { return Look("Uninitializing"); }
  HRESULT OnUninitialized(ITessary*) override { return Look("Uninitialized"); }
  HRESULT OnBusyStateChanged(ITessary*, BOOL) override { return S_OK; }
  HRESULT OnFatalError(ITessary*, LONG) override { return S_OK; }
  HRESULT OnPropertyChanged(ITessary*, LONG) override { return S_OK; }

 private:
  // Runs inside the event, because the state at the first event can no longer be seen once
  // Uninitialize has returned.
  HRESULT Look(const std::string& event) {
    auto yes = [](bool value) { return value ? "yes" : "no"; };
    // Each event yields one line of four answers. "Started" demands exactly S_OK, since
    // GetInitializationInfo also has the success code S_FALSE for a kernel that is not started.
    seen.push_back(event + ": timer " + yes(kernel_->GetTimerId() != 0) + ", categories " +
                   yes(kernel_->GetCategoryMgr().IsInitialized()) + ", helpers " +
                   yes(QzTessary::CP2spDownloadHelper::GetInstance()->GetKernel() != nullptr) + ", started " +
                   yes(kernel_->GetInitializationInfo(nullptr) == S_OK));
    return S_OK;
  }

  KernelObject* kernel_;
};

TEST_F(KernelTest, UninitializeAnnouncesTheStopBeforeItAndReportsItWhenAllIsDown) {
  Start();
  StopProbe probe(kernel_.Get());
  ASSERT_EQ(kernel_->AttachEvent(&probe), S_OK);
  ASSERT_EQ(kernel_->Uninitialize(), S_OK);
  // All yes means a listener can still use the kernel during Uninitializing; all no means
  // Uninitialized waits until the timer, category manager and helpers are gone. Moving either
  // event within the stop would change its line.
  EXPECT_EQ(probe.seen, (std::vector<std::string>{
                            "Uninitializing: timer yes, categories yes, helpers yes, started yes",
                            "Uninitialized: timer no, categories no, helpers no, started no",
                        }));
  // A worker waiting on the crash hand-shake was let go before the engine's shut-down.
  EXPECT_EQ(kernel_->GetCrashHandshakeAnswer(), 0);
}

TEST_F(KernelTest, AKernelStartsAgainAfterUninitialize) {
  Start();
  ASSERT_EQ(kernel_->Uninitialize(), S_OK);
  // The stop let this sink go, so without attaching it again the second "Initialized" would go
  // unheard.
  ASSERT_EQ(kernel_->AttachEvent(static_cast<ITessaryEvent*>(&sink_)), S_OK);
  sink_.log.clear();
  Start();
  EXPECT_EQ(sink_.Count("Initialized"), 1u);
  EXPECT_NE(kernel_->GetTimerId(), 0u);
  // The second start has an engine of its own, not only the event.
  ASSERT_TRUE(PumpUntil([&] { return engine_.Control(kBrevixCallCount, 0, 0, "QZ_Init") == 2; }));
  EXPECT_TRUE(QzTessary::AQDL_IsWorkerStarted());
}

// Without a folder the database lives in the kernel module's folder, never
// in the working folder.
TEST_F(KernelTest, ANullOrEmptyFolderOpensTheDatabaseInTheModuleFolder) {
  const std::u16string moduleFolder = tessary::GetModuleDirectory();
  const std::filesystem::path database = std::filesystem::path(moduleFolder) / "TaskDb.dat";
  const WCHAR* const folders[] = {nullptr, u""};
  for (const WCHAR* folder : folders) {
    // A file left from the round before would satisfy the existence check even if the kernel had
    // created nothing.
    std::filesystem::remove(database);
    ASSERT_EQ(kernel_->InitializeInitially(folder), S_OK);
    tessary::platform::BstrHolder path;
    ASSERT_EQ(kernel_->GetStoragePath(path.Out()), S_OK);
    EXPECT_EQ(std::u16string(path.View()), moduleFolder) << (folder == nullptr ? "null" : "empty");
    EXPECT_TRUE(std::filesystem::exists(database)) << (folder == nullptr ? "null" : "empty");
    // Without this stop the next round's first phase would find the kernel already initialised and
    // answer S_FALSE instead of S_OK.
    kernel_->Uninitialize();
  }
  // The module's folder is not a temporary one, so the test has to clear up after itself.
  std::filesystem::remove(database);
}

TEST_F(KernelTest, ASpeedLimitSetBeforeTheStartReachesTheEngine) {
  // Set before either phase, so the kernel must keep the limits until there is an engine to take
  // them.
  ASSERT_EQ(kernel_->SetApplicationSpeedLimit(0, 204800, 1048576, TRUE, 0xFFFFFFFF, nullptr), S_OK);
  Start();
  Drain();
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_SetDownloadSpeedLimit"), 1);
  // The engine gets the values divided by 1024: 1048576 becomes 1024 for download, and 204800
  // becomes 200 for upload.
  EXPECT_EQ(engine_.LastCall("QZ_SetDownloadSpeedLimit"), "1024");
  EXPECT_EQ(engine_.LastCall("QZ_SetUploadSpeedLimit"), "200");
}

TEST_F(KernelTest, WithoutEngineFlagNothingIsLoadedOrShutDown) {
  Start(kStartFlagNoEngine);
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_Init"), 0);
  // Leaving out the engine does not leave out the category manager, which has a flag of its own.
  EXPECT_TRUE(kernel_->GetCategoryMgr().IsInitialized());
  EXPECT_FALSE(QzTessary::AQDL_IsWorkerStarted());
  kernel_->Uninitialize();
  // The stop must not shut down an engine that was never initialised.
  EXPECT_EQ(engine_.Control(kBrevixCallCount, 0, 0, "QZ_UnInit"), 0);
}

TEST_F(KernelTest, WithoutCategoryManagerFlagTheManagerStaysUninitialized) {
  Start(kStartFlagNoCategoryMgr);
  EXPECT_FALSE(kernel_->GetCategoryMgr().IsInitialized());
  // The stop also has to cope with a manager that was never set up.
  EXPECT_EQ(kernel_->Uninitialize(), S_OK);
}

TEST_F(KernelTest, ADeferredWorkerStartsWithStartDownloadProcess) {
  Start(kStartFlagDeferWorker);
  EXPECT_FALSE(QzTessary::AQDL_IsWorkerStarted());
  EXPECT_EQ(kernel_->StartDownloadProcess(), S_OK);
  EXPECT_TRUE(QzTessary::AQDL_IsWorkerStarted());
  EXPECT_EQ(kernel_->StartDownloadProcess(), S_FALSE);
  // The worker counts as started as soon as StartDownloadProcess returns, but the engine's
  // initialisation follows later and has to be waited for.
  ASSERT_TRUE(PumpUntil([&] { return engine_.Control(kBrevixCallCount, 0, 0, "QZ_Init") == 1; }));
}

TEST_F(KernelTest, ManagersAndHelpersAreHandedOutWithOutPointerChecks) {
  Start();
  ITaskMgr* taskMgr = nullptr;
  EXPECT_EQ(kernel_->GetTaskMgr(nullptr), E_INVALIDARG);
  ASSERT_EQ(kernel_->GetTaskMgr(&taskMgr), S_OK);
  // Refusing a filled pointer keeps the reference in it from being overwritten and lost.
  // CreateStorageTransaction below holds to the same rule.
  EXPECT_EQ(kernel_->GetTaskMgr(&taskMgr), E_INVALIDARG);  // not null on entry
  // Every getter here hands out a reference, which the caller has to release.
  taskMgr->Release();
  ICategoryMgr* categoryMgr = nullptr;
  ASSERT_EQ(kernel_->GetCategoryMgr(&categoryMgr), S_OK);
  categoryMgr->Release();
  IP2spDownloadHelper* p2sp = nullptr;
  IBtDownloadHelper* bt = nullptr;
  IEmuleDownloadHelper* emule = nullptr;
  ASSERT_EQ(kernel_->GetP2spDownloadHelper(&p2sp), S_OK);
  ASSERT_EQ(kernel_->GetBtDownloadHelper(&bt), S_OK);
  ASSERT_EQ(kernel_->GetEmuleDownloadHelper(&emule), S_OK);
  EXPECT_EQ(QzTessary::CP2spDownloadHelper::GetInstance()->GetKernel(), static_cast<ITessary*>(kernel_.Get()));
  p2sp->Release();
  bt->Release();
  emule->Release();
  IStorageTransaction* transaction = nullptr;
  ASSERT_EQ(kernel_->CreateStorageTransaction(&transaction), S_OK);
  EXPECT_EQ(kernel_->CreateStorageTransaction(&transaction), E_INVALIDARG);
  transaction->Release();
  kernel_->Uninitialize();
  // The helper object itself lives on after the stop; only its link to the kernel is cleared.
  EXPECT_EQ(QzTessary::CEmuleDownloadHelper::GetInstance()->GetKernel(), nullptr);
}

TEST_F(KernelTest, AnOlderKernelsStopLeavesTheHelpersWithTheNewerKernel) {
  ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
  auto newer = NewKernel();
  // The first phase alone is enough to bind the helpers to a kernel, so here they pass from the
  // older to the newer one.
  ASSERT_EQ(newer->InitializeInitially(FolderText(MakeTempDir("newer")).c_str()), S_OK);
  ITessary* newest = newer.Get();
  // A stop may clear a helper's kernel only if it is the one stopping; clearing it regardless
  // would cut off the newer kernel.
  kernel_->Uninitialize();
  // The helpers serve the kernel that took them last, not none.
  EXPECT_EQ(QzTessary::CP2spDownloadHelper::GetInstance()->GetKernel(), newest);
  EXPECT_EQ(QzTessary::CBtDownloadHelper::GetInstance()->GetKernel(), newest);
  EXPECT_EQ(QzTessary::CEmuleDownloadHelper::GetInstance()->GetKernel(), newest);
  newer->Uninitialize();
  EXPECT_EQ(QzTessary::CP2spDownloadHelper::GetInstance()->GetKernel(), nullptr);
}

// The helpers are process-wide: one still bound to a freed kernel would
// fire the next event through it.
TEST_F(KernelTest, AKernelNeverInitialisedLetsGoOfTheHelpersItHandedOut) {
  auto* p2sp = QzTessary::CP2spDownloadHelper::GetInstance();
  // AddRef returns the count after adding, so subtracting 1 gives the count before. The Release
  // that follows undoes the probe.
  const ULONG referencesBefore = p2sp->AddRef() - 1;
  p2sp->Release();
  IP2spDownloadHelper* p2spOut = nullptr;
  IBtDownloadHelper* btOut = nullptr;
  IEmuleDownloadHelper* emuleOut = nullptr;
  ASSERT_EQ(kernel_->GetP2spDownloadHelper(&p2spOut), S_OK);
  ASSERT_EQ(kernel_->GetBtDownloadHelper(&btOut), S_OK);
  ASSERT_EQ(kernel_->GetEmuleDownloadHelper(&emuleOut), S_OK);
  // With the caller's three references given back, a reference still held on account of the
  // handing out can only be the kernel's.
  p2spOut->Release();
  btOut->Release();
  emuleOut->Release();
  ASSERT_EQ(p2sp->GetKernel(), static_cast<ITessary*>(kernel_.Get()));
  // Neither a start-up phase nor Uninitialize has run, so the letting go has to happen in the
  // kernel's final release.
  kernel_.Reset();
  EXPECT_EQ(p2sp->GetKernel(), nullptr);
  EXPECT_EQ(QzTessary::CBtDownloadHelper::GetInstance()->GetKernel(), nullptr);
  EXPECT_EQ(QzTessary::CEmuleDownloadHelper::GetInstance()->GetKernel(), nullptr);
  EXPECT_EQ(p2sp->AddRef() - 1, referencesBefore) << "the kernel's own reference is given back";
  p2sp->Release();
}

// Filled by a handler that captures nothing and so needs a place outside the test's own scope.
std::vector<std::string> g_assertions;

TEST_F(KernelTest, ReleasingAStartedKernelReportsItAndStillStopsIt) {
  Start();
  // The handler is swapped only around the release and the previous one is put back before any
  // check, so just the release's own report is collected.
  auto previous = QzGlobal::SetAssertionHandler([](const std::string& text) { g_assertions.push_back(text); });
  // Drops the last reference to a running kernel, which must both report the misuse and carry out
  // the stop itself.
  kernel_.Reset();
  QzGlobal::SetAssertionHandler(previous);
  ASSERT_EQ(g_assertions.size(), 1u);
  // The file name and the 188 are part of the reported text, fixed values that do not follow the
  // position of any source line.
  EXPECT_EQ(g_assertions[0], QzGlobal::FormatAssertionText("corvane_break_ex",
                                                           "FinalRelease called before Uninitialize().",
                                                           ".\\TessaryClass", 188));
  EXPECT_EQ(sink_.Count("Uninitialized"), 1u);
}

}  // namespace
}  // namespace tessary::test
