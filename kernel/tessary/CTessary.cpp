#include "kernel/tessary/CTessary.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TaskDbFile.h"
#include "foundation/util/AssertionFailure.h"
#include "foundation/util/LinkParserBinding.h"
#include "foundation/util/ModuleFile.h"
#include "tessary/ResultCodes.h"
#include "foundation/util/TextConversion.h"
#include "kernel/engine/AQDLCommandProcessor.h"
#include "kernel/engine/EngineOperations.h"
#include "kernel/proxy/CEngineProxySetting.h"
#include "kernel/proxyverify/KestrinBinding.h"
#include "kernel/tessary/CTessaryInitializeCommand.h"
#include "kernel/tessary/SdkFolderSwap.h"
#include "kernel/tessary/TessaryPropertyIds.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/message/RegisteredMessage.h"
#include "platform/text/ThreadLocale.h"
#include "platform/text/Utf8.h"
#include "platform/time/TimeFunctions.h"
#include "tasktypes/bt/CBtDownloadHelper.h"
#include "tasktypes/emule/CEmuleDownloadHelper.h"
#include "tasktypes/p2sp/CP2spDownloadHelper.h"

namespace QzTessary {

namespace {

constexpr char16_t kCrashMessageName[] = u"Tessary.Download.Crashed.Message";
constexpr char16_t kDatabaseFileName[] = u"TaskDb.dat";
constexpr char16_t kLockFileSuffix[] = u".lock";
constexpr UINT kTimerIntervalMs = 500;
// How long the stop waits for the engine to go down (a hung engine call holds it).
constexpr DWORD kEngineShutdownTimeoutMs = 10000;
constexpr LCID kKernelLocale = 2052;
constexpr int32_t kConfigurationSelectId = 203;
constexpr int32_t kConfigurationInsertId = 204;
constexpr int32_t kConfigurationUpdateId = 205;
// OnFatalError's code for a failure other than the stored tables' verification.
constexpr LONG kFatalErrorOther = 1;

// Owning thread: the newest kernel alive.
CTessary* g_instance = nullptr;

void ReportReleasedWhileStarted(const char* detail, int line) {
  QzGlobal::ReportAssertionFailure("corvane_break_ex", detail, ".\\TessaryClass", line);
}

}  // namespace

std::span<const tessary::platform::InterfaceEntry> CTessary::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CTessary, ITessary>(),
      tessary::platform::ImplementationEntry<CTessary>(),
  };
  return kMap;
}

CTessary* CTessary::GetInstance() { return g_instance; }

CTessary::CTessary() : crashHandshake_(std::make_shared<CEngineCrashHandshake>()) {
  taskMgr_.SetDriver(&managerDriver_);
  categoryMgr_.SetDriver(&managerDriver_);
  notifyWindow_ = std::make_unique<QzGlobal::CNotifyWindow>(this);
  commandMgr_ = std::make_unique<QzGlobal::CCommandMgr>(this);
  commandMgr_->SetObserver(this);
  auto processor = std::make_unique<QzGlobal::CStorageSerialCommandProcessor>(commandMgr_.get(), &statementMgr_);
  QzGlobal::CStorageSerialCommandProcessor* borrowed = processor.get();
  if (commandMgr_->AddProcessor(processor)) storageProcessor_ = borrowed;
}

CTessary::~CTessary() {
  if (started_) ReportReleasedWhileStarted("Object destoryed before Uninitialize.", 158);
  // An engine answer still queued must not reach a kernel that is gone.
  ForgetEngineInit();
  // Helpers handed out before any initialisation were never let go by a stop.
  ReleaseDownloadHelpers();
  // The command manager stops its workers and deletes the storage processor
  // it owns while the statement manager is still alive.
  commandMgr_.reset();
  storageProcessor_ = nullptr;
  notifyWindow_.reset();
}

HRESULT CTessary::FinalConstruct() {
  g_instance = this;
  return S_OK;
}

void CTessary::FinalRelease() {
  if (started_) ReportReleasedWhileStarted("FinalRelease called before Uninitialize().", 188);
  // A kernel released without its Uninitialize still stops its workers,
  // window and engine here, so nothing outlives it. No reference is taken:
  // the object (or its outer object) is already going.
  Stop();
  if (g_instance == this) g_instance = nullptr;
}

namespace {

// Takes the process-wide helper into `member` and binds it to `kernel`.
template <class Helper>
void TakeHelper(Helper*& member, ITessary* kernel) {
  member = Helper::GetInstance();
  member->AddRef();
  member->SetKernel(kernel);
}

// Lets the helper go; it stays bound to a newer kernel that took it since.
template <class Helper>
void ReleaseHelper(Helper*& member, ITessary* kernel) {
  if (member == nullptr) return;
  if (member->GetKernel() == kernel) member->SetKernel(nullptr);
  std::exchange(member, nullptr)->Release();
}

}  // namespace

void CTessary::TakeDownloadHelpers() {
  ReleaseDownloadHelpers();
  TakeHelper(p2spHelper_, this);
  TakeHelper(btHelper_, this);
  TakeHelper(emuleHelper_, this);
}

void CTessary::ReleaseDownloadHelpers() {
  ReleaseHelper(p2spHelper_, this);
  ReleaseHelper(btHelper_, this);
  ReleaseHelper(emuleHelper_, this);
}

HRESULT CTessary::InitializeInitially(const WCHAR* folder) {
  owningThread_.DCheckCalledOnOwningThread();
  if (initialized_) return S_FALSE;
  if (tessary::platform::GetThreadLocale() != kKernelLocale) tessary::platform::SetThreadLocale(kKernelLocale);
  TakeDownloadHelpers();
  if (!notifyWindow_->Create()) {
    ReleaseDownloadHelpers();
    return E_FAIL;
  }
  if (storageProcessor_ == nullptr || !commandMgr_->Start()) {
    notifyWindow_->Destroy();
    ReleaseDownloadHelpers();
    return E_FAIL;
  }
  if (HRESULT opened = OpenDatabase(folder); FAILED(opened)) {
    StopCommandsAndWindow();
    ReleaseDownloadHelpers();
    return opened;
  }
  crashMessage_ = RegisterWindowMessage(kCrashMessageName);
  std::srand(static_cast<unsigned>(GetSystemTimeSeconds()));
  initialized_ = TRUE;
  return S_OK;
}

HRESULT CTessary::OpenDatabase(const WCHAR* folder) {
  storageFolder_ = (folder == nullptr || folder[0] == 0) ? tessary::GetModuleDirectory() : std::u16string(folder);
  std::u16string path = storageFolder_;
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += kDatabaseFileName;
  // Before anything in the folder is opened: a second kernel there touches nothing.
  const DWORD locked = tessary::platform::FileLock::Acquire(path + kLockFileSuffix, folderLock_);
  if (locked != ERROR_SUCCESS) {
    tessary::platform::LogCause("the lock file beside " + tessary::platform::Utf16ToUtf8(path) +
                                (locked == tessary::platform::ERROR_LOCK_VIOLATION
                                     ? " is held by another kernel"
                                     : " could not be opened: error " + std::to_string(locked)));
    return locked == tessary::platform::ERROR_LOCK_VIOLATION ? KRN_E_FOLDER_IN_USE : KRN_E_DATABASE_OPEN_FAILED;
  }
  sqlite3* db = nullptr;
  if (QzGlobal::CTaskDbFile::Open(path, &db) != SQLITE_OK) return KRN_E_DATABASE_OPEN_FAILED;
  statementMgr_.Open(db, TRUE, kStorageStatements, kStorageConstants);
  configurationMgr_.Initialize(&statementMgr_, kConfigurationSelectId, kConfigurationInsertId,
                               kConfigurationUpdateId);
  return S_OK;
}

std::string CTessary::StopCommandsAndWindow() {
  if (tessary::platform::Event* stop = commandMgr_->GetStopEvent()) stop->Set();
  commandMgr_->GetFreeCommandProcessor()->AbortThreadCommands();
  commandMgr_->Stop();
  std::string unstored = storageProcessor_->GetUnstoredCause();
  // A storage worker that was let go may still be inside SQLite: its
  // connection stays open for good, and so does the folder's lock.
  if (storageProcessor_->WorkerDetached()) {
    statementMgr_.Abandon();
  } else {
    statementMgr_.Close();
    folderLock_.Release();
  }
  notifyWindow_->Destroy();
  return unstored;
}

HRESULT CTessary::InitializeAsync(int flags, ITessaryInitializeCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  if (started_) {
    if (callback != nullptr) callback->Complete(this, S_OK, cookie);
    return S_FALSE;
  }
  HRESULT result = InitializeInitially(nullptr);
  if (FAILED(result)) return result;
  std::unique_ptr<CTessaryInitializeCommand> command =
      CTessaryInitializeCommand::Create(&configurationMgr_, &taskMgr_, &categoryMgr_);
  if (command == nullptr) return E_OUTOFMEMORY;
  command->SetCallback(callback, static_cast<ITessary*>(this), cookie);
  result = commandMgr_->ExecuteCommand(std::move(command));
  if (result == S_FALSE) return E_FAIL;  // no processor took it
  if (FAILED(result)) return result;
  if ((flags & kStartFlagNoEngine) == 0 && !engineLoaded_) {
    LoadEngine((flags & kStartFlagDeferWorker) == 0);
    engineLoaded_ = true;
    // Limits and user information given before the load went out ahead of
    // the engine's initialisation, which drops what is queued: send them again.
    arbiter_.Apply(TRUE);
    if (loginState_ != -1 || IsPropertyIdRecorded(TPI_UserInfo)) PostUserInfoToEngine();
  }
  const std::u16string sdkFolder = tessary::GetModuleDirectory() + u"SDK/";
  tessary::SetMorvaleLibraryPath(sdkFolder + u"Morvale.dll");
  tessary::SetKestrinLibraryPath(sdkFolder + u"Kestrin.dll");
  if ((flags & kStartFlagNoCategoryMgr) == 0 && !categoryMgrInitialized_) {
    result = categoryMgr_.Initialize();
    if (FAILED(result)) return result;
    categoryMgrInitialized_ = true;
  }
  journal_.SetDriver(&journalDriver_);
  if (timerId_ == 0) timerId_ = notifyWindow_->SetTimer(kTimerIntervalMs, 0);
  startFlags_ = flags;
  secondPhaseDone_ = true;
  return S_OK;
}

HRESULT CTessary::GetInitializationInfo(int* flags) {
  owningThread_.DCheckCalledOnOwningThread();
  if (started_) {
    if (flags != nullptr) *flags = startFlags_;
    return S_OK;
  }
  if (initialized_ && commandMgr_->IsCommandKindPending(TESSARY_INITIALIZE_COMMAND_GUID)) return E_PENDING;
  return S_FALSE;
}

void CTessary::OnCommandResult(QzGlobal::CCommand* command, HRESULT result) {
  owningThread_.DCheckCalledOnOwningThread();
  if (FAILED(result) || *command->GetGUID() != TESSARY_INITIALIZE_COMMAND_GUID) return;
  if (!configurationMgr_.IsLoaded()) {
    tessaryFirer_.FireFatalError(this, statementMgr_.HasVerificationFailed() ? 0 : kFatalErrorOther);
    return;
  }
  if (!secondPhaseDone_) return;
  started_ = TRUE;
  tessaryFirer_.FireInitialized(this);
}

void CTessary::OnCommandError(QzGlobal::CCommand* command) {
  owningThread_.DCheckCalledOnOwningThread();
  if (*command->GetGUID() == TESSARY_INITIALIZE_COMMAND_GUID) {
    static_cast<CTessaryInitializeCommand*>(command)->CompleteFailed();
  }
  tessaryFirer_.FireFatalError(this, statementMgr_.HasVerificationFailed() ? 0 : kFatalErrorOther);
}

HRESULT CTessary::Uninitialize() {
  owningThread_.DCheckCalledOnOwningThread();
  if (!initialized_) return S_OK;
  // A sink may give up the last reference from inside an event.
  tessary::platform::ComPtr<ITessary> self(this);
  return Stop() ? S_OK : KRN_E_CHANGES_NOT_STORED;
}

BOOL CTessary::Stop() {
  if (!initialized_) return TRUE;
  initialized_ = FALSE;
  tessaryFirer_.FireUninitializing(this);
  if (timerId_ != 0) notifyWindow_->KillTimer(std::exchange(timerId_, 0));
  // The journal lets go before the command manager it would flush through stops.
  journal_.Close();
  std::string unstored = StopCommandsAndWindow();
  if (categoryMgrInitialized_) {
    categoryMgr_.Uninitialize();
    categoryMgrInitialized_ = false;
  }
  // The engine's tasks go down with it; a task would otherwise keep the
  // references of an engine task that is gone, and never be freed.
  taskMgr_.DeleteEngineTasks();
  if (engineLoaded_) {
    crashHandshake_->Close();
    ForgetEngineInit();
    // The host may exit once it hears Uninitialized: the engine goes down first.
    AQDL_Shutdown(kEngineShutdownTimeoutMs);
    engineLoaded_ = false;
    engineInitFailed_ = false;
  }
  ReleaseDownloadHelpers();
  downloadSpeedFirer_.ReleaseSinks();
  uploadSpeedFirer_.ReleaseSinks();
  started_ = FALSE;
  startFlags_ = 0;
  secondPhaseDone_ = false;
  tessaryFirer_.FireUninitialized(this);
  tessaryFirer_.ReleaseSinks();
  if (unstored.empty()) return TRUE;
  tessary::platform::LogCause("the kernel stopped with changes unstored: " + unstored);
  return FALSE;
}

HRESULT CTessary::GetStoragePath(BSTR* path) {
  owningThread_.DCheckCalledOnOwningThread();
  if (path == nullptr) return E_INVALIDARG;
  *path = SysAllocStringLen(storageFolder_.data(), static_cast<UINT>(storageFolder_.size()));
  return S_OK;
}

HRESULT CTessary::IsBusy() {
  owningThread_.DCheckCalledOnOwningThread();
  return initialized_ && commandMgr_->IsBusy() ? S_OK : S_FALSE;
}

HRESULT CTessary::StartDownloadProcess() {
  owningThread_.DCheckCalledOnOwningThread();
  if ((startFlags_ & kStartFlagDeferWorker) == 0) return S_FALSE;
  AQDL_StartWorker();
  startFlags_ &= ~kStartFlagDeferWorker;
  return S_OK;
}

namespace {

template <class Helper, class I>
HRESULT HandOutHelper(Helper*& member, ITessary* kernel, I** out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  if (member == nullptr) TakeHelper(member, kernel);
  return member->QueryInterface(tessary::platform::IidOf<I>(), reinterpret_cast<void**>(out));
}

template <class Manager, class I>
HRESULT HandOutManager(Manager& manager, I** out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  return manager.QueryInterface(tessary::platform::IidOf<I>(), reinterpret_cast<void**>(out));
}

}  // namespace

HRESULT CTessary::GetP2spDownloadHelper(IP2spDownloadHelper** helper) {
  owningThread_.DCheckCalledOnOwningThread();
  return HandOutHelper(p2spHelper_, this, helper);
}

HRESULT CTessary::GetBtDownloadHelper(IBtDownloadHelper** helper) {
  owningThread_.DCheckCalledOnOwningThread();
  return HandOutHelper(btHelper_, this, helper);
}

HRESULT CTessary::GetEmuleDownloadHelper(IEmuleDownloadHelper** helper) {
  owningThread_.DCheckCalledOnOwningThread();
  return HandOutHelper(emuleHelper_, this, helper);
}

HRESULT CTessary::GetTaskMgr(ITaskMgr** taskMgr) {
  owningThread_.DCheckCalledOnOwningThread();
  return HandOutManager(taskMgr_, taskMgr);
}

HRESULT CTessary::GetCategoryMgr(ICategoryMgr** categoryMgr) {
  owningThread_.DCheckCalledOnOwningThread();
  return HandOutManager(categoryMgr_, categoryMgr);
}

QZInitParam CTessary::MakeEngineInitBlock() const {
  owningThread_.DCheckCalledOnOwningThread();
  QZInitParam block{};
  block.cbSize = sizeof(QZInitParam);
  block.flags = kEngineChannelAll;
  if (!commonP2sEnabled_) block.flags &= ~kEngineChannelCommonP2s;
  if (!commonP2pEnabled_) block.flags &= ~kEngineChannelCommonP2p;
  block.listenPort = listenPorts_[0];
  std::string version;
  tessary::WideToAnsi(productVersion_.View().data(), productVersion_.Length(), version);
  version.copy(block.productVersion, std::min(version.size(), sizeof(block.productVersion) - 1));
  return block;
}

BOOL CTessary::LoadEngine(BOOL startWorker) {
  CSdkFolderSwap::Run(tessary::GetModuleDirectory());
  crashHandshake_->Reopen();
  CEngineCrashHandshake::Install(crashHandshake_, notifyWindow_->GetHandle(), crashMessage_);
  AQDL_SetIdleHook(&CEngineCrashHandshake::OnEngineIdleHook);
  if (startWorker) AQDL_StartWorker();
  // The new instance starts without a proxy, so no task holds one.
  CEngineProxySetting::Instance().Reset();
  QZInitParam block = MakeEngineInitBlock();
  std::string partner;
  tessary::WideToAnsi(partnerId_.View().data(), partnerId_.Length(), partner);
  ForgetEngineInit();
  engineInitFailed_ = false;
  engineInitTicket_ = std::make_shared<CTessary*>(this);
  AQDL_Init(partner.c_str(), &block, &CTessary::EngineInitCallback,
            new std::shared_ptr<CTessary*>(engineInitTicket_));
  return TRUE;
}

int CTessary::EngineInitCallback(int result, uint32_t skipped, void* user) {
  std::unique_ptr<std::shared_ptr<CTessary*>> ticket(static_cast<std::shared_ptr<CTessary*>*>(user));
  // A skipped init was dropped by a newer one, which answers for itself.
  if (CTessary* kernel = **ticket; kernel != nullptr && skipped == 0) kernel->OnEngineInitResult(result);
  return 0;
}

void CTessary::OnEngineInitResult(int result) {
  owningThread_.DCheckCalledOnOwningThread();
  if (result == 0) return;
  // 65536 and up: the library did not load (65536 + the load error).
  tessary::platform::LogCause("engine initialisation failed: result " + std::to_string(result));
  // Without an engine no task can run: requests that need it fail at once,
  // and the host hears of it instead of seeing every task fail.
  engineInitFailed_ = true;
  // A sink may give up the last reference from inside the event.
  tessary::platform::ComPtr<ITessary> self(this);
  tessaryFirer_.FireFatalError(this, kFatalErrorOther);
}

void CTessary::ForgetEngineInit() {
  if (engineInitTicket_) *std::exchange(engineInitTicket_, nullptr) = nullptr;
}

BOOL CTessary::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) {
  owningThread_.DCheckCalledOnOwningThread();
  if (mapId != 0) return FALSE;
  BOOL saved = messageHandled_;
  BOOL handled = TRUE;
  if (commandMgr_->ProcessWindowMessage(window, message, wParam, lParam, result, mapId)) {
    // handled by the command manager
  } else if (message == WM_TIMER) {
    messageHandled_ = TRUE;
    OnTimer(static_cast<UINT_PTR>(wParam));
    result = 0;
  } else if (crashMessage_ != 0 && message == crashMessage_) {
    messageHandled_ = TRUE;
    result = OnEngineCrashed();
  } else {
    handled = FALSE;
  }
  messageHandled_ = saved;
  return handled;
}

void CTessary::OnTimer(UINT_PTR timerId) {
  if (timerId == 0 || timerId != timerId_) return;
  journal_.OnTimer();
  if (!AQDL_IsWorkerStarted()) return;
  taskMgr_.OnTimer();
  arbiter_.Apply(FALSE);
  // The query holds a reference, so an answer delivered after the kernel
  // was released finds it alive (and ignores it once uninitialised).
  AddRef();
  AQDL_QueryGlobalInfo(&CTessary::GlobalStatCallback, this);
}

int CTessary::GlobalStatCallback(int result, uint32_t skipped, const QZGlobalStat* stat, void* user) {
  auto* kernel = static_cast<CTessary*>(user);
  kernel->OnGlobalStat(result, skipped, stat);
  kernel->Release();
  return 0;
}

void CTessary::OnGlobalStat(int result, uint32_t skipped, const QZGlobalStat* stat) {
  if (result != 0 || skipped != 0 || stat == nullptr || !initialized_) return;
  if (categoryMgrInitialized_) {
    categoryMgr_.RunDownloadSchedule();
    categoryMgr_.UpdateViewOrders();
  }
  CGlobalFlowStatistics::ChannelMasks masks = flow_.UpdateChannels(taskMgr_.GetMainPinnedTaskFlows());
  if (masks.download != 0) downloadSpeedFirer_.FireGlobalDownloadSpeedChanged(this, static_cast<LONG>(masks.download));
  if (masks.upload != 0) uploadSpeedFirer_.FireGlobalUploadSpeedChanged(this, static_cast<LONG>(masks.upload));
  uint32_t changes = flow_.UpdateTotals(stat->totalDownloaded, stat->totalUploaded, GetTickCount());
  if (changes == 0) return;
  if ((changes & CGlobalFlowStatistics::kDownloadSpeedChanged) != 0) {
    downloadBandwidthFirer_.FireDownloadBandwidthChanged(this);
  }
  if ((changes & CGlobalFlowStatistics::kUploadSpeedChanged) != 0) {
    uploadBandwidthFirer_.FireUploadBandwidthChanged(this);
  }
  if (LONG flowRate = CGlobalFlowStatistics::FlowRateArgument(changes)) {
    flowRateFirer_.FireFlowRateChanged(this, flowRate);
  }
  if (LONG bandwidth = CGlobalFlowStatistics::BandwidthArgument(changes)) {
    bandwidthFirer_.FireChanged(this, bandwidth);
  }
}

LRESULT CTessary::OnEngineCrashed() {
  BOOL cancel = FALSE;
  crashFirer_.FireCrashed(this, &cancel);
  if (cancel) {
    crashHandshake_->Answer(CEngineCrashHandshake::kEndWorker);
    return 0;
  }
  crashFirer_.FireRestarting(this);
  RestartEngine();
  if (p2spHelper_ != nullptr) p2spHelper_->OnEngineRestarted();
  if (btHelper_ != nullptr) btHelper_->OnEngineRestarted();
  if (emuleHelper_ != nullptr) emuleHelper_->OnEngineRestarted();
  taskMgr_.OnEngineRestarted();
  crashFirer_.FireRestarted(this);
  crashHandshake_->Answer(CEngineCrashHandshake::kGoOn);
  return 0;
}

void CTessary::RestartEngine() {
  flow_.CarryOverTotals();
  LoadEngine((startFlags_ & kStartFlagDeferWorker) == 0);
  for (uint32_t id : changedPropertyIds_) {
    if (id == TPI_UserInfo) {
      userName_.Reset();
      userId_.Reset();
    } else if (id == TPI_JumpKey) {
      jumpKey_.Reset();
    } else if (id == TPI_ApplicationSpeedLimit) {
      arbiter_.Apply(TRUE);  // the new instance has no limits yet
    }
  }
}

bool CTessary::IsEngineWorkerRunning() const {
  return AQDL_IsWorkerStarted() && !CEngineCrashHandshake::HasWorkerEnded() && !engineInitFailed_;
}

const WCHAR* CTessary::ManagerDriver::GetUserName() {
  return kernel_.userName_.Length() != 0 ? kernel_.userName_.Get() : kernel_.userId_.Get();
}

const WCHAR* CTessary::ManagerDriver::GetUserAltName() {
  return kernel_.userAltName_.Length() != 0 ? kernel_.userAltName_.Get() : kernel_.userId_.Get();
}

}  // namespace QzTessary
