#pragma once

// The kernel object: the one creatable class of the module and the
// implementation of ITessary. It owns everything the kernel runs on: the
// task and category managers, the command manager with its storage
// processor and notify window, the statement and configuration managers,
// the batch operation journal and the nine event firers.
//
// Life cycle: constructed (builds only) -> InitializeInitially (helpers,
// window, command manager, "TaskDb.dat") -> InitializeAsync (initialise
// command, engine, category manager, 500 ms timer) -> started when the
// initialise command is delivered -> Uninitialize -> may start again.
// A failed phase undoes what it did, so a retry or an Uninitialize finds a
// clean state.
//
// Threads: every slot, message handler and driver operation on the thread
// that made the kernel, which also initialises it (checked in debug builds
// at every slot, the command results and the message entry). The
// storage worker reaches the statement and configuration managers through
// its commands; the engine worker reaches only the crash hand-shake object.

#include <array>
#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <vector>

#include "category/CCategoryMgr.h"
#include "category/CCategoryMgrDriver.h"
#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandMgrDriver.h"
#include "foundation/command/CommandMgrObserver.h"
#include "foundation/command/NotifyWindow.h"
#include "foundation/event/EventFirerT.h"
#include "foundation/event/TessaryEventFirers.h"
#include "foundation/storage/ConfigurationMgr.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "kernel/journal/CBatchOperationJournal.h"
#include "kernel/journal/CBatchOperationJournalDriver.h"
#include "kernel/speedlimit/CSpeedLimitArbiter.h"
#include "kernel/tessary/EngineCrashHandshake.h"
#include "kernel/tessary/GlobalFlowStatistics.h"
#include "tessary/ITessary.h"
#include "platform/com/BstrHolder.h"
#include "platform/com/ComPtr.h"
#include "platform/com/EmbeddedObject.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/MessageMap.h"
#include "platform/com/ObjectRoot.h"
#include "platform/file/FileLock.h"
#include "platform/thread/OwningThreadChecker.h"
#include "sdk/include/DownloadEngine.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/CTaskMgrDriver.h"
#include "tasktypes/bt/CBtTaskType.h"
#include "tasktypes/emule/CEmuleTaskType.h"
#include "tasktypes/group/CGroupTaskType.h"
#include "tasktypes/magnet/CMagnetTaskType.h"
#include "tasktypes/p2sp/CP2spTaskType.h"

namespace QzGlobal {
class CStorageSerialCommandProcessor;
}

namespace QzTessary {

class CP2spDownloadHelper;
class CBtDownloadHelper;
class CEmuleDownloadHelper;

class CTessary : public tessary::platform::ObjectRoot,
                 public ITessary,
                 public QzGlobal::CCommandMgrDriver,
                 public QzGlobal::CCommandMgrObserver,
                 public CMessageMap {
 public:
  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();
  // The most recently created kernel that is still alive, or null.
  static CTessary* GetInstance();

  CTessary();
  ~CTessary() override;

  HRESULT FinalConstruct();
  void FinalRelease();

  // The embedded managers (the slots of the same names hand out their
  // interfaces).
  CTaskMgr& GetTaskMgr() { return taskMgr_; }
  CCategoryMgr& GetCategoryMgr() { return categoryMgr_; }
  QzGlobal::CCommandMgr* GetCommandMgr() const { return commandMgr_.get(); }
  CBatchOperationJournal& GetBatchOperationJournal() { return journal_; }
  UINT_PTR GetTimerId() const { return timerId_; }
  BOOL IsStarted() const { return started_; }
  // -1 while the engine worker waits for the crash decision, 0 go on, 1 end.
  int32_t GetCrashHandshakeAnswer() const { return crashHandshake_->GetAnswer(); }
  // The ids ever recorded for replay after an engine restart, in order.
  const std::vector<uint32_t>& GetChangedPropertyIds() const { return changedPropertyIds_; }
  // The 16-byte digest of the user's password, empty without one.
  const std::vector<uint8_t>& GetPasswordDigest() const { return passwordDigest_; }
  // The QZInitParam block the next engine load hands the engine.
  QZInitParam MakeEngineInitBlock() const;
  // ITessaryEvent::OnPropertyChanged to the kernel's listeners; the download
  // helpers announce their options through it.
  void FirePropertyChanged(LONG id);

  // CCommandMgrDriver.
  QzGlobal::CNotifyWindow* GetNotifyWindow() override { return notifyWindow_.get(); }
  // CCommandMgrObserver.
  void OnStarted() override {}
  void OnStopping() override {}
  void OnCommandPosted(QzGlobal::CCommand*, BOOL) override {}
  void OnCommandResult(QzGlobal::CCommand* command, HRESULT result) override;
  void OnCommandError(QzGlobal::CCommand* command) override;
  // CMessageMap.
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  // ITessary.
  HRESULT InitializeInitially(const WCHAR* folder) override;
  HRESULT InitializeAsync(int flags, ITessaryInitializeCallback* callback, ULONG cookie) override;
  HRESULT GetInitializationInfo(int* flags) override;
  HRESULT Uninitialize() override;
  HRESULT GetStoragePath(BSTR* path) override;
  HRESULT IsBusy() override;
  HRESULT StartDownloadProcess() override;
  HRESULT GetP2spDownloadHelper(IP2spDownloadHelper** helper) override;
  HRESULT GetBtDownloadHelper(IBtDownloadHelper** helper) override;
  HRESULT GetEmuleDownloadHelper(IEmuleDownloadHelper** helper) override;
  HRESULT GetTaskMgr(ITaskMgr** taskMgr) override;
  HRESULT GetCategoryMgr(ICategoryMgr** categoryMgr) override;
  HRESULT AttachEvent(IUnknown* sink) override;
  HRESULT DetachEvent(IUnknown* sink) override;
  HRESULT SetProductVersion(BSTR version) override;
  HRESULT GetProductVersion(BSTR* version) override;
  HRESULT SetProductFlag(int flag) override;
  HRESULT GetProductFlag(int* flag) override;
  HRESULT SetPartnerId(BSTR partnerId) override;
  HRESULT GetPartnerId(BSTR* partnerId) override;
  HRESULT SetListenPort(USHORT first, USHORT second) override;
  HRESULT GetListenPort(USHORT* first, USHORT* second) override;
  HRESULT RequestDefaultListenPortAsync(ITessaryRequestDefaultListenPortCallback* callback, ULONG cookie) override;
  HRESULT GetDefaultListenPort(USHORT* first, USHORT* second) override;
  HRESULT CreateProxyInfoSetting(IProxyInfoSetting** proxy) override;
  HRESULT SetHubProxy(IProxyInfo* proxy) override;
  HRESULT GetHubProxy(IProxyInfo** proxy) override;
  HRESULT ReadIeProxy(IProxyInfoSetting** http, IProxyInfoSetting** ftp, IProxyInfoSetting** https) override;
  HRESULT CreateProxyVerifier(IProxyInfo* proxy, IProxyVerifier** verifier) override;
  HRESULT SetFileSystemBufferSize(int size) override;
  HRESULT GetFileSystemBufferSize(int* size) override;
  HRESULT SetFileSystemFlushBufferSize(int size) override;
  HRESULT GetFileSystemFlushBufferSize(int* size) override;
  HRESULT SetHalfOpenConnectionLimit(int limit) override;
  HRESULT GetHalfOpenConnectionLimit(int* limit) override;
  HRESULT SetConnectionLimit(int limit) override;
  HRESULT GetConnectionLimit(int* limit) override;
  HRESULT GetPeerId(char* buffer) override;
  HRESULT EnableCommonP2sChannel(BOOL enable) override;
  HRESULT IsCommonP2sChannelEnabled() override;
  HRESULT EnableCommonP2pChannel(BOOL enable) override;
  HRESULT IsCommonP2pChannelEnabled() override;
  HRESULT GetTaskTypeFromUrl(const WCHAR* url, int* type) override;
  HRESULT GetTaskTypeFromImportingFile(const WCHAR* path, int* type) override;
  HRESULT IsCorvanePrivateUrl(const WCHAR* url) override;
  HRESULT ParseCorvanePrivateUrl(const WCHAR* link, BSTR* url, int* codePage) override;
  HRESULT MakeCorvanePrivateUrl(const WCHAR* url, BSTR* link) override;
  HRESULT CreateStorageTransaction(IStorageTransaction** transaction) override;
  HRESULT StartBatchOperationJournal() override;
  HRESULT IsBatchOperationJournalStarted() override;
  HRESULT EndBatchOperationJournal() override;
  HRESULT GetVqProcessId(int* id) override;
  HRESULT GetBandwidth(int which, int* rate, ULONGLONG* total) override;
  HRESULT GetTaskTotalDownloadFlowRateInfo(int channel, int* rate, ULONGLONG* total) override;
  HRESULT GetTaskTotalUploadFlowRateInfo(int channel, int* rate, ULONGLONG* total) override;
  HRESULT SetApplicationSpeedLimit(ULONG list, ULONG firstLimit, ULONG secondLimit, BOOL permanent, ULONG durationMs,
                                   ULONG* handle) override;
  HRESULT GetCurrentApplicationSpeedLimit(ULONG* list, ULONG* firstLimit, ULONG* secondLimit, ULONG* permanent,
                                          ULONG* expiry) override;
  HRESULT GetCriticalApplicationSpeedLimit(ULONG* list, ULONG* firstLimit, ULONG* secondLimit) override;
  HRESULT QueryApplicationSpeedLimit(ULONG handle, ULONG* list, ULONG* firstLimit, ULONG* secondLimit,
                                     ULONG* permanent, ULONG* expiry) override;
  HRESULT CancelApplicationSpeedLimit(ULONG handle) override;
  HRESULT Reserved63() override { return NotImplemented(); }
  HRESULT Reserved64() override { return NotImplemented(); }
  HRESULT Reserved65() override { return NotImplemented(); }
  HRESULT Reserved66() override { return NotImplemented(); }
  HRESULT GetUrlFeature(const WCHAR* url, int reserved, VARIANT* feature) override;
  HRESULT DisableAccelerateForInvalidOrigin(BOOL disable) override;
  HRESULT IsAccelerateForInvalidOriginDisabled() override;
  HRESULT SetUserInfoBasic(BSTR userName, BSTR userId, BSTR password) override;
  HRESULT GetUserInfo(BSTR* userName, BSTR* userId) override;
  HRESULT SetUserInfo(BSTR userName, BSTR altName, BSTR userId, BSTR password) override;
  HRESULT OnLogin(int state) override;
  HRESULT SaveFileInfoToCidStore(const WCHAR*, ULONGLONG, const BYTE*, const BYTE*, int, int) override {
    return NotImplemented();
  }
  HRESULT Reserved75() override { return NotImplemented(); }
  HRESULT Reserved76() override { return NotImplemented(); }
  HRESULT Reserved77() override { return NotImplemented(); }
  HRESULT SetJumpKey(BSTR jumpKey) override;
  HRESULT GetJumpKey(BSTR* jumpKey) override;
  HRESULT Reserved80() override { return NotImplemented(); }
  HRESULT RequestEntryListAsync(ITessaryRequestEntryListCallback* callback, ULONG cookie) override;
  HRESULT GetEntryCount(int* count) override;
  HRESULT GetEntry() override { return NotImplemented(); }
  HRESULT RequestItemListAsync(ITessaryRequestItemListCallback* callback, ULONG cookie) override;
  HRESULT GetItemCount(int* count) override;
  HRESULT GetItem(int index, ULONGLONG* first, ULONGLONG* second, ULONG* third, ULONGLONG* fourth) override;
  HRESULT RequestHistoricalMaxDownloadSpeedAsync(ITessary3RequestHistoricalMaxDownloadSpeedCallback* callback,
                                                 ULONG cookie) override;
  HRESULT GetHistoricalMaxDownloadSpeed(int* speed) override;
  HRESULT SetDownloadChannel(int channel) override;
  HRESULT EnableSavingCdnStrategy(BOOL) override { return NotImplemented(); }
  HRESULT SetGlobalExtInfo(const WCHAR* text, BOOL flag) override;
  HRESULT CreateBatchFileAsyncOperator(int kind, IBatchFileAsyncOperator** op) override;
  HRESULT SetCacheSize(int size) override;
  HRESULT GetFilePlayInfo(const WCHAR* path, ITessaryOnGetFilePlayURL* callback, ULONG cookie) override;
  HRESULT ParseCorvanePrivateUrlBasic(const WCHAR* link, BSTR* url) override;

 private:
  // The kernel as both managers' driver. Its operations are plain
  // accessors of the kernel.
  class ManagerDriver final : public CTaskMgrDriver, public CCategoryMgrDriver {
   public:
    explicit ManagerDriver(CTessary& kernel) : kernel_(kernel) {}
    QzGlobal::CNotifyWindow* GetNotifyWindow() override { return kernel_.GetNotifyWindow(); }
    QzGlobal::CCommandMgr* GetCommandMgr() override { return kernel_.commandMgr_.get(); }
    CCategoryMgr* GetCategoryMgr() override { return &kernel_.categoryMgr_; }
    QzGlobal::CConfigurationMgr* GetConfigurationMgr() override { return &kernel_.configurationMgr_; }
    QzGlobal::CStorageStatementMgr* GetStorageStatementMgr() override { return &kernel_.statementMgr_; }
    CBatchOperationJournal* GetBatchOperationJournal() override { return &kernel_.journal_; }
    BOOL IsStarted() override { return kernel_.started_; }
    BOOL IsCommonP2sChannelEnabled() override { return kernel_.commonP2sEnabled_; }
    BOOL IsCommonP2pChannelEnabled() override { return kernel_.commonP2pEnabled_; }
    const WCHAR* GetUserName() override;
    const WCHAR* GetUserAltName() override;
    const WCHAR* GetUserId() override { return kernel_.userId_.Get(); }
    void AddRemovedTaskFlow(ULONGLONG receivedBytes) override { kernel_.flow_.AddRemovedTaskBytes(receivedBytes); }
    CTaskMgr* GetTaskMgr() override { return &kernel_.taskMgr_; }
    const std::vector<uint8_t>& GetUserPasswordDigest() override { return kernel_.passwordDigest_; }

   private:
    CTessary& kernel_;
  };

  // The kernel as the journal's driver: the managers' firers and the
  // kernel's storage transactions.
  class JournalDriver final : public CBatchOperationJournalDriver {
   public:
    explicit JournalDriver(CTessary& kernel) : kernel_(kernel) {}
    QzGlobal::CCategoryViewEventFirer& GetCategoryViewFirer() override { return kernel_.categoryMgr_.ViewFirer(); }
    QzGlobal::CCategoryEventFirer& GetCategoryFirer() override { return kernel_.categoryMgr_.CategoryFirer(); }
    QzGlobal::CGroupTaskEventFirer& GetGroupTaskFirer() override { return kernel_.taskMgr_.GetFirers().groupTask; }
    HRESULT CreateStorageTransaction(IStorageTransaction** transaction) override {
      return kernel_.CreateStorageTransaction(transaction);
    }

   private:
    CTessary& kernel_;
  };

  // First phase, each step undone on a later failure.
  void TakeDownloadHelpers();
  void ReleaseDownloadHelpers();
  // S_OK; KRN_E_FOLDER_IN_USE when another kernel holds the folder;
  // KRN_E_DATABASE_OPEN_FAILED for any other failure.
  HRESULT OpenDatabase(const WCHAR* folder);
  // Why writes queued before the stop were left unstored; empty when none were.
  std::string StopCommandsAndWindow();
  // The steps of Uninitialize; FALSE (the cause logged) when writes queued
  // before the stop were left unstored.
  BOOL Stop();
  // Second phase and restart.
  BOOL LoadEngine(BOOL startWorker);
  // The answer to the latest load's engine initialisation; a stale one (an
  // older load, or a kernel stopped or gone since) finds its ticket cleared.
  static int EngineInitCallback(int result, uint32_t skipped, void* user);
  void OnEngineInitResult(int result);
  void ForgetEngineInit();
  void RestartEngine();
  void OnTimer(UINT_PTR timerId);
  void OnGlobalStat(int result, uint32_t skipped, const QZGlobalStat* stat);
  static int GlobalStatCallback(int result, uint32_t skipped, const QZGlobalStat* stat, void* user);
  LRESULT OnEngineCrashed();
  // Settings.
  void RecordPropertyId(uint32_t id);
  bool IsPropertyIdRecorded(uint32_t id) const;
  // Calls `offer` on each of the nine firers; TRUE when any answered TRUE.
  template <class Offer>
  BOOL OfferToFirers(Offer offer);
  // Stores `value` into `stored` when different (null equals empty); TRUE
  // when it changed.
  static BOOL SetText(tessary::platform::BstrHolder& stored, BSTR value);
  // A value recorded and fired only on change (S_OK either way), and a
  // switch that answers S_FALSE when unchanged.
  HRESULT SetLimit(int& stored, int value, LONG id);
  HRESULT SetSwitch(BOOL& stored, BOOL enable, LONG id);
  void ApplyUserInfo();
  // The engine's half of ApplyUserInfo: only while the login state and the
  // user id agree.
  void PostUserInfoToEngine();
  // Whether engine commands run at all: a worker was started, no veto ended
  // it and the engine's initialisation did not fail.
  bool IsEngineWorkerRunning() const;
  template <class Callback>
  HRESULT RequestNothingAsync(Callback* callback, ULONG cookie);
  // The answer of a slot this kernel leaves unimplemented, checked like
  // every slot (the place is the slot's).
  HRESULT NotImplemented(std::source_location where = std::source_location::current()) const {
    owningThread_.DCheckCalledOnOwningThread(where);
    return E_NOTIMPL;
  }

  // Immutable after construction: the thread every entry runs on.
  tessary::platform::OwningThreadChecker owningThread_;

  // Owning thread only: state and settings.
  BOOL messageHandled_ = FALSE;
  BOOL initialized_ = FALSE;
  BOOL started_ = FALSE;
  int startFlags_ = 0;
  UINT crashMessage_ = 0;
  std::vector<uint32_t> changedPropertyIds_;
  int fileSystemBufferSize_ = 0;
  int fileSystemFlushBufferSize_ = 0;
  int halfOpenConnectionLimit_ = 0;
  int connectionLimit_ = 0;
  int productFlag_ = 0;
  USHORT listenPorts_[2] = {0, 0};
  USHORT defaultListenPorts_[2] = {0, 0};
  BOOL commonP2sEnabled_ = TRUE;
  BOOL commonP2pEnabled_ = TRUE;
  BOOL accelerateForInvalidOriginEnabled_ = TRUE;
  std::u16string storageFolder_;
  // Held from InitializeInitially to Uninitialize: one kernel per folder.
  tessary::platform::FileLock folderLock_;
  tessary::platform::BstrHolder productVersion_;
  tessary::platform::BstrHolder partnerId_;
  tessary::platform::BstrHolder jumpKey_;
  tessary::platform::BstrHolder userName_;
  tessary::platform::BstrHolder userAltName_;
  tessary::platform::BstrHolder userId_;
  std::vector<uint8_t> passwordDigest_;
  int loginState_ = -1;
  CGlobalFlowStatistics flow_;
  UINT_PTR timerId_ = 0;
  size_t entryCount_ = 0;
  std::vector<std::array<uint8_t, 32>> items_;
  int historicalMaxDownloadSpeed_ = -1;
  CP2spDownloadHelper* p2spHelper_ = nullptr;
  CBtDownloadHelper* btHelper_ = nullptr;
  CEmuleDownloadHelper* emuleHelper_ = nullptr;
  // Which second-phase steps have run since the last Uninitialize.
  bool engineLoaded_ = false;
  bool categoryMgrInitialized_ = false;
  bool secondPhaseDone_ = false;
  // Set when the latest engine load failed to bind or initialise.
  bool engineInitFailed_ = false;
  // Names this kernel to the latest load's callback; cleared when that
  // answer no longer concerns it.
  std::shared_ptr<CTessary*> engineInitTicket_;

  // Owning thread only: the firers, in member order.
  QzGlobal::CTessaryEventFirer tessaryFirer_;
  QzGlobal::CTessaryDownloadCrashEventFirer crashFirer_;
  QzGlobal::CTessaryGlobalDownloadSpeedEventFirer downloadSpeedFirer_;
  QzGlobal::CTessaryGlobalUploadSpeedEventFirer uploadSpeedFirer_;
  QzGlobal::CTessaryDownloadBandwidthEventFirer downloadBandwidthFirer_;
  QzGlobal::CTessaryUploadBandwidthEventFirer uploadBandwidthFirer_;
  QzGlobal::CTessaryFlowRateEventFirer flowRateFirer_;
  QzGlobal::CTessaryBandwidthEventFirer bandwidthFirer_;
  QzGlobal::CEventFirerT<ITessaryZuzezoduDavErrorEvent> davErrorFirer_;

  // Owning thread only: the parts.
  ManagerDriver managerDriver_{*this};
  JournalDriver journalDriver_{*this};
  tessary::platform::EmbeddedObject<CTaskMgr> taskMgr_;
  tessary::platform::EmbeddedObject<CCategoryMgr> categoryMgr_;
  // Registered with taskMgr_ while it lives.
  CP2spTaskType p2spType_{taskMgr_};
  CBtTaskType btType_{taskMgr_};
  CEmuleTaskType emuleType_{taskMgr_};
  CGroupTaskType groupType_{taskMgr_};
  CMagnetTaskType magnetType_{taskMgr_};
  CBatchOperationJournal journal_;
  // Opened and closed on the owning thread; the storage worker runs
  // statements in between. Abandoned instead of closed when a stop let that
  // worker go.
  QzTessary::CTessaryStorageStatementMgr statementMgr_;
  // Loaded on the storage worker by the initialise command, read here after.
  QzGlobal::CConfigurationMgr configurationMgr_;
  CSpeedLimitArbiter arbiter_;
  std::unique_ptr<QzGlobal::CNotifyWindow> notifyWindow_;
  std::unique_ptr<QzGlobal::CCommandMgr> commandMgr_;
  // Owned by the command manager, which deletes it; kept here to read.
  QzGlobal::CStorageSerialCommandProcessor* storageProcessor_ = nullptr;
  // Shared with the engine worker's idle hook.
  std::shared_ptr<CEngineCrashHandshake> crashHandshake_;
};

}  // namespace QzTessary
