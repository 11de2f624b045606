#pragma once

// The kernel's COM interface and the callback interfaces of its
// asynchronous slots. A host makes the kernel with DllGetClassObject
// (CLSID_Tessary, TessaryModule.h), calls InitializeInitially and
// InitializeAsync, pumps its thread's messages (HostMessageLoop.h) and ends
// with Uninitialize. Declaration order is slot order (0-2 are IUnknown).
//
// Threads: every slot is called on the thread that initialised the kernel,
// and every callback and event comes on that thread from its message loop.
//
// Ownership: texts passed in are borrowed for the call; BSTRs handed out are
// new and the caller's to free (SysFreeString); interfaces handed out carry
// one reference for the caller, and their out pointers must point to null
// on entry. Setters that change a value fire ITessaryEvent::
// OnPropertyChanged with its ETessaryPropertyId (TessaryPropertyIds.h).

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"
#include "tessary/Variant.h"

struct IP2spDownloadHelper;
struct IBtDownloadHelper;
struct IEmuleDownloadHelper;
struct ITaskMgr;
struct ICategoryMgr;
struct IProxyInfo;
struct IProxyInfoSetting;
struct IProxyVerifier;
struct IStorageTransaction;
struct IBatchFileAsyncOperator;
struct ITessary;

inline constexpr CLSID CLSID_Tessary = tessary::platform::MakeGuid("{24B27D2A-F81C-4169-B2CA-605CD256D6B6}");
inline constexpr IID IID_ITessary = tessary::platform::MakeGuid("{4D31D9F4-C21B-4EF2-B97B-ED863642E2DA}");
// The callback interfaces have no ids of their own elsewhere; these are
// fixed here once.
inline constexpr IID IID_ITessaryInitializeCallback =
    tessary::platform::MakeGuid("{6E1C3B52-7A0D-4C8E-9F21-3B5A8D4E0C17}");
inline constexpr IID IID_ITessaryRequestDefaultListenPortCallback =
    tessary::platform::MakeGuid("{A3F5D2C1-4B8E-4F6A-9C07-5E2D1B3A8F64}");
inline constexpr IID IID_ITessaryRequestEntryListCallback =
    tessary::platform::MakeGuid("{0C9B7E14-2D6A-4E3F-8B51-7A4C9E2D6F38}");
inline constexpr IID IID_ITessaryRequestItemListCallback =
    tessary::platform::MakeGuid("{5D8E2A71-9C3B-4F05-A6D2-1E7B4C8A3F92}");
inline constexpr IID IID_ITessary3RequestHistoricalMaxDownloadSpeedCallback =
    tessary::platform::MakeGuid("{E7A41C08-3F5D-4B92-8E6C-2A9D7B1F4C53}");
inline constexpr IID IID_ITessaryOnGetFilePlayURL =
    tessary::platform::MakeGuid("{92B6F3D4-1A7C-4E58-B3D0-6C8E5A2F7B19}");

struct ITessaryInitializeCallback : IUnknown {
  virtual HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITessaryInitializeCallback() = default;
};

// The request slots' callbacks share one shape: Complete(kernel, result,
// cookie), called once. The lists behind them are not served by this
// kernel: each request completes with E_FAIL once the engine's queue has run
// what came before it.
struct ITessaryRequestDefaultListenPortCallback : IUnknown {
  virtual HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITessaryRequestDefaultListenPortCallback() = default;
};

struct ITessaryRequestEntryListCallback : IUnknown {
  virtual HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITessaryRequestEntryListCallback() = default;
};

struct ITessaryRequestItemListCallback : IUnknown {
  virtual HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITessaryRequestItemListCallback() = default;
};

struct ITessary3RequestHistoricalMaxDownloadSpeedCallback : IUnknown {
  virtual HRESULT Complete(ITessary* source, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITessary3RequestHistoricalMaxDownloadSpeedCallback() = default;
};

// GetFilePlayInfo's answer: the engine's result and play URL (borrowed for
// the call); E_FAIL with an empty URL when the engine is not running.
struct ITessaryOnGetFilePlayURL : IUnknown {
  virtual HRESULT Complete(ITessary* source, HRESULT result, int flag, BSTR url, ULONG cookie) = 0;

 protected:
  ~ITessaryOnGetFilePlayURL() = default;
};

struct ITessary : IUnknown {
  // 3-14: life cycle.
  // Opens the task database "TaskDb.dat" in `folder` (null: the common
  // application-data folder) and starts the storage worker. S_FALSE when
  // done already; KRN_E_DATABASE_OPEN_FAILED when the database cannot be
  // opened or made.
  virtual HRESULT InitializeInitially(const WCHAR* folder) = 0;
  // Loads the settings and starts the engine and the category manager;
  // `flags` are the kStartFlag values (TessaryPropertyIds.h). The callback
  // (may be null) and ITessaryEvent::OnInitialized hear the end. S_FALSE,
  // with Complete(S_OK) at once, when the kernel has started already.
  virtual HRESULT InitializeAsync(int flags, ITessaryInitializeCallback* callback, ULONG cookie) = 0;
  // S_OK with the start flags once started; E_PENDING while starting;
  // S_FALSE before.
  virtual HRESULT GetInitializationInfo(int* flags) = 0;
  // Stops the tasks, waits for queued writes and the engine, and fires
  // OnUninitializing and OnUninitialized. The kernel may be initialised
  // again afterwards.
  virtual HRESULT Uninitialize() = 0;
  // The folder of the task database.
  virtual HRESULT GetStoragePath(BSTR* path) = 0;
  // S_OK while commands are queued or running, else S_FALSE.
  virtual HRESULT IsBusy() = 0;
  // Starts the engine's worker deferred by kStartFlagDeferWorker; S_FALSE
  // when it was not deferred.
  virtual HRESULT StartDownloadProcess() = 0;
  // The process-wide download helpers (URL parsing, torrents, ed2k links,
  // importers of unfinished downloads).
  virtual HRESULT GetP2spDownloadHelper(IP2spDownloadHelper** helper) = 0;
  virtual HRESULT GetBtDownloadHelper(IBtDownloadHelper** helper) = 0;
  virtual HRESULT GetEmuleDownloadHelper(IEmuleDownloadHelper** helper) = 0;
  virtual HRESULT GetTaskMgr(ITaskMgr** taskMgr) = 0;
  virtual HRESULT GetCategoryMgr(ICategoryMgr** categoryMgr) = 0;
  // 15-39: events and settings.
  // Attaches `sink` to every kernel event interface it answers
  // (TessaryEvents.h), holding a reference until DetachEvent.
  // GEN_E_NO_MATCHING_SINK when it answers none.
  virtual HRESULT AttachEvent(IUnknown* sink) = 0;
  // GEN_E_NO_MATCHING_SINK when `sink` was attached to none.
  virtual HRESULT DetachEvent(IUnknown* sink) = 0;
  // Texts and numbers the kernel keeps and reports; the engine gets them.
  virtual HRESULT SetProductVersion(BSTR version) = 0;
  virtual HRESULT GetProductVersion(BSTR* version) = 0;
  virtual HRESULT SetProductFlag(int flag) = 0;
  virtual HRESULT GetProductFlag(int* flag) = 0;
  virtual HRESULT SetPartnerId(BSTR partnerId) = 0;
  virtual HRESULT GetPartnerId(BSTR* partnerId) = 0;
  // The TCP and UDP ports the engine listens on (0: its choice).
  virtual HRESULT SetListenPort(USHORT first, USHORT second) = 0;
  virtual HRESULT GetListenPort(USHORT* first, USHORT* second) = 0;
  // Completes with E_FAIL once the engine's queue has run what came before;
  // a host may use it as a barrier behind work it queued.
  virtual HRESULT RequestDefaultListenPortAsync(ITessaryRequestDefaultListenPortCallback* callback,
                                                ULONG cookie) = 0;
  // S_FALSE while the engine has named no default ports.
  virtual HRESULT GetDefaultListenPort(USHORT* first, USHORT* second) = 0;
  // A new, empty proxy a host fills and hands to a task or a verifier.
  virtual HRESULT CreateProxyInfoSetting(IProxyInfoSetting** proxy) = 0;
  // E_NOTIMPL: the kernel has no hub proxy.
  virtual HRESULT SetHubProxy(IProxyInfo* proxy) = 0;
  virtual HRESULT GetHubProxy(IProxyInfo** proxy) = 0;
  // The system's proxies (http_proxy, ftp_proxy, https_proxy, all_proxy,
  // no_proxy), one new object each; a protocol without a proxy of its own
  // gets the SOCKS one (all_proxy), else type 0.
  virtual HRESULT ReadIeProxy(IProxyInfoSetting** http, IProxyInfoSetting** ftp, IProxyInfoSetting** https) = 0;
  // A checker of `proxy` (copied now); see IProxyVerifier.
  virtual HRESULT CreateProxyVerifier(IProxyInfo* proxy, IProxyVerifier** verifier) = 0;
  // Numbers the engine takes as they are.
  virtual HRESULT SetFileSystemBufferSize(int size) = 0;
  virtual HRESULT GetFileSystemBufferSize(int* size) = 0;
  virtual HRESULT SetFileSystemFlushBufferSize(int size) = 0;
  virtual HRESULT GetFileSystemFlushBufferSize(int* size) = 0;
  virtual HRESULT SetHalfOpenConnectionLimit(int limit) = 0;
  virtual HRESULT GetHalfOpenConnectionLimit(int* limit) = 0;
  virtual HRESULT SetConnectionLimit(int limit) = 0;
  virtual HRESULT GetConnectionLimit(int* limit) = 0;
  // 40: the 16-byte peer id, no terminator.
  virtual HRESULT GetPeerId(char* buffer) = 0;
  // 41-44. The enablers answer S_FALSE when nothing changed.
  virtual HRESULT EnableCommonP2sChannel(BOOL enable) = 0;
  virtual HRESULT IsCommonP2sChannelEnabled() = 0;
  virtual HRESULT EnableCommonP2pChannel(BOOL enable) = 0;
  virtual HRESULT IsCommonP2pChannelEnabled() = 0;
  // 45-49: link and URL services; any text is accepted, nothing is fetched.
  // The ETaskType a link would make (TT_Unknown for none).
  virtual HRESULT GetTaskTypeFromUrl(const WCHAR* url, int* type) = 0;
  // The ETaskType whose unfinished download `path` is a file of.
  virtual HRESULT GetTaskTypeFromImportingFile(const WCHAR* path, int* type) = 0;
  // S_OK for a private link, S_FALSE otherwise.
  virtual HRESULT IsCorvanePrivateUrl(const WCHAR* url) = 0;
  // The URL a private link wraps and its code page; E_FAIL for other text.
  virtual HRESULT ParseCorvanePrivateUrl(const WCHAR* link, BSTR* url, int* codePage) = 0;
  // The private link that wraps `url`.
  virtual HRESULT MakeCorvanePrivateUrl(const WCHAR* url, BSTR* link) = 0;
  // 50-54.
  // A transaction over the writes the host's calls queue (see
  // IStorageTransaction).
  virtual HRESULT CreateStorageTransaction(IStorageTransaction** transaction) = 0;
  // While the journal is started, category and group insert and remove
  // events are gathered and fired when it ends. Both answer S_FALSE when
  // there was nothing to do.
  virtual HRESULT StartBatchOperationJournal() = 0;
  virtual HRESULT IsBatchOperationJournalStarted() = 0;
  virtual HRESULT EndBatchOperationJournal() = 0;
  // Always 0.
  virtual HRESULT GetVqProcessId(int* id) = 0;
  // 55-57: global flow figures: the rate in bytes per second and the total
  // bytes, of one channel (ITaskChannelInfo's order) or bandwidth kind.
  virtual HRESULT GetBandwidth(int which, int* rate, ULONGLONG* total) = 0;
  virtual HRESULT GetTaskTotalDownloadFlowRateInfo(int channel, int* rate, ULONGLONG* total) = 0;
  virtual HRESULT GetTaskTotalUploadFlowRateInfo(int channel, int* rate, ULONGLONG* total) = 0;
  // 58-62: application speed limits. A host sets a limit for a while (or
  // for good) and gets a handle; the strictest request in force applies.
  // Query and Cancel answer E_FAIL for an unknown handle.
  virtual HRESULT SetApplicationSpeedLimit(ULONG list, ULONG firstLimit, ULONG secondLimit, BOOL permanent,
                                           ULONG durationMs, ULONG* handle) = 0;
  virtual HRESULT GetCurrentApplicationSpeedLimit(ULONG* list, ULONG* firstLimit, ULONG* secondLimit,
                                                  ULONG* permanent, ULONG* expiry) = 0;
  virtual HRESULT GetCriticalApplicationSpeedLimit(ULONG* list, ULONG* firstLimit, ULONG* secondLimit) = 0;
  virtual HRESULT QueryApplicationSpeedLimit(ULONG handle, ULONG* list, ULONG* firstLimit, ULONG* secondLimit,
                                             ULONG* permanent, ULONG* expiry) = 0;
  virtual HRESULT CancelApplicationSpeedLimit(ULONG handle) = 0;
  // 63-66: reserved.
  virtual HRESULT Reserved63() = 0;
  virtual HRESULT Reserved64() = 0;
  virtual HRESULT Reserved65() = 0;
  virtual HRESULT Reserved66() = 0;
  // 67. What the link services read from a URL, as a VARIANT the caller
  // clears.
  virtual HRESULT GetUrlFeature(const WCHAR* url, int reserved, VARIANT* feature) = 0;
  // 68-80: switches, user information, jump key. The user information is
  // what opens private categories (ICategory) and what the engine logs in
  // with; texts are copied.
  virtual HRESULT DisableAccelerateForInvalidOrigin(BOOL disable) = 0;
  virtual HRESULT IsAccelerateForInvalidOriginDisabled() = 0;
  virtual HRESULT SetUserInfoBasic(BSTR userName, BSTR userId, BSTR password) = 0;
  virtual HRESULT GetUserInfo(BSTR* userName, BSTR* userId) = 0;
  virtual HRESULT SetUserInfo(BSTR userName, BSTR altName, BSTR userId, BSTR password) = 0;
  virtual HRESULT OnLogin(int state) = 0;
  virtual HRESULT SaveFileInfoToCidStore(const WCHAR* path, ULONGLONG size, const BYTE* cid, const BYTE* gcid,
                                         int flag, int reserved) = 0;
  virtual HRESULT Reserved75() = 0;
  virtual HRESULT Reserved76() = 0;
  virtual HRESULT Reserved77() = 0;
  virtual HRESULT SetJumpKey(BSTR jumpKey) = 0;
  virtual HRESULT GetJumpKey(BSTR* jumpKey) = 0;
  virtual HRESULT Reserved80() = 0;
  // 81-88: lists the kernel never fills: the counts are 0, GetItem answers
  // GEN_E_NOT_FOUND, GetHistoricalMaxDownloadSpeed E_FAIL.
  virtual HRESULT RequestEntryListAsync(ITessaryRequestEntryListCallback* callback, ULONG cookie) = 0;
  virtual HRESULT GetEntryCount(int* count) = 0;
  virtual HRESULT GetEntry() = 0;
  virtual HRESULT RequestItemListAsync(ITessaryRequestItemListCallback* callback, ULONG cookie) = 0;
  virtual HRESULT GetItemCount(int* count) = 0;
  virtual HRESULT GetItem(int index, ULONGLONG* first, ULONGLONG* second, ULONG* third, ULONGLONG* fourth) = 0;
  virtual HRESULT RequestHistoricalMaxDownloadSpeedAsync(ITessary3RequestHistoricalMaxDownloadSpeedCallback* callback,
                                                         ULONG cookie) = 0;
  virtual HRESULT GetHistoricalMaxDownloadSpeed(int* speed) = 0;
  // 89-95.
  virtual HRESULT SetDownloadChannel(int channel) = 0;
  virtual HRESULT EnableSavingCdnStrategy(BOOL enable) = 0;
  virtual HRESULT SetGlobalExtInfo(const WCHAR* text, BOOL flag) = 0;
  // An operator that copies, moves or deletes many files in the background
  // (IBatchFileAsyncOperator).
  virtual HRESULT CreateBatchFileAsyncOperator(int kind, IBatchFileAsyncOperator** op) = 0;
  virtual HRESULT SetCacheSize(int size) = 0;
  virtual HRESULT GetFilePlayInfo(const WCHAR* path, ITessaryOnGetFilePlayURL* callback, ULONG cookie) = 0;
  // ParseCorvanePrivateUrl without the code page.
  virtual HRESULT ParseCorvanePrivateUrlBasic(const WCHAR* link, BSTR* url) = 0;

 protected:
  ~ITessary() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITessary>) { return IID_ITessary; }
constexpr IID InterfaceIdOf(std::type_identity<ITessaryInitializeCallback>) { return IID_ITessaryInitializeCallback; }
constexpr IID InterfaceIdOf(std::type_identity<ITessaryRequestDefaultListenPortCallback>) {
  return IID_ITessaryRequestDefaultListenPortCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryRequestEntryListCallback>) {
  return IID_ITessaryRequestEntryListCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryRequestItemListCallback>) {
  return IID_ITessaryRequestItemListCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessary3RequestHistoricalMaxDownloadSpeedCallback>) {
  return IID_ITessary3RequestHistoricalMaxDownloadSpeedCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ITessaryOnGetFilePlayURL>) { return IID_ITessaryOnGetFilePlayURL; }
