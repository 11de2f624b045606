#pragma once

// The task manager's COM interfaces (ITessary::GetTaskMgr): it creates the
// tasks of every type, loads them from the task database, lists, finds and
// destroys them, and fires the task events to the sinks attached to it.
// Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only (the thread that initialised the kernel);
// every callback is called there, from its message loop, never from inside
// the call that started the work.
//
// Ownership: texts passed in are borrowed for the call; an interface handed
// out through an out pointer carries one reference that the caller releases,
// and that out pointer must point to null on entry (E_INVALIDARG otherwise).
// A created task is in memory only until ITask::Commit stores it.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct IP2spTask;
struct IP2spTaskImporterResult;
struct IBtTask;
struct IBtSeedFileInfo;
struct IBtTaskImporterResult;
struct IEmuleTask;
struct IEmuleTaskImporterResult;
struct IGroupTask;
struct IMagnetTask;
struct ITaskBasic;
struct IEnumTask;
struct ITaskMgrLoadInitiallyCallback;
struct ITaskMgrLoadTaskCallback;
struct ITaskMgrBatchDestroyTaskCallback;
struct ITaskMgrBatchFindTaskCallback;
struct ITaskMgrFindTaskFileCallback;

// What a destroy does with a task's files: 0 keep, 1 and 3 delete, 2 only
// report whether each file is gone.
enum ETaskFileDeleteOperation : int {
  TFDO_Keep = 0,
  TFDO_Delete = 1,
  TFDO_ReportOnly = 2,
  TFDO_DeleteAll = 3,
};

// Which tasks a find looks at, by their place in the recycle bin.
enum ETaskClassFilter : ULONG {
  TCF_All = 0,
  TCF_InRecycle = 1,
  TCF_NotInRecycle = 2,
};

// What ITaskMgr::EnumTask lists: every task the manager knows, by id; or the
// tasks the cache keeps at the main (1) or full (2) load level, in the order
// they were pinned (see ITask::SetCacheLockLevel).
enum ETaskEnumKind : ULONG {
  TEK_AllTasks = 0,
  TEK_MainPinned = 1,
  TEK_FullPinned = 2,
};

// The keys of ITaskMgr::FindTaskAsync, by kind. Text keys are NUL-terminated
// UTF-16 strings cast to `const BYTE*`, compared without ASCII case (URLs
// also without trailing slashes); hash keys are the bytes themselves.
enum ETaskFindKind : ULONG {
  TFK_Url = 0,        // the download URL of a P2sp task
  TFK_InfoHash = 1,   // the 20-byte info hash of a Bt task
  TFK_Ed2kHash = 2,   // the 16-byte file hash of an Emule task
  TFK_VideoLink = 3,  // a video-service link, matched by the GCID it carries
  TFK_GroupName = 4,  // the name of a group task
};

// How far a task is loaded: the record alone (its id, type and status), the
// main object (names, paths, sizes) or the full object (ITaskExtra). A view's
// or a subset's EnumTask(level) lists the tasks loaded at least that far;
// LoadTaskAsync and ITaskBasic::Load take 0 for the main object and any
// other value for the full one.
enum ETaskLoadLevel : ULONG {
  TLL_Basic = 0,
  TLL_Main = 1,
  TLL_Full = 2,
};

inline constexpr IID IID_ITaskMgr = tessary::platform::MakeGuid("{D883F084-E2E3-486E-BE06-7A95D3B6659C}");

struct ITaskMgr : IUnknown {
  // Attaches `sink` to every task event interface it answers (TaskEvents.h);
  // the manager holds a reference until DetachListener.
  // GEN_E_NO_MATCHING_SINK when it answers none.
  virtual HRESULT AttachListener(IUnknown* sink) = 0;
  // GEN_E_NO_MATCHING_SINK when `sink` was attached to none.
  virtual HRESULT DetachListener(IUnknown* sink) = 0;
  // A download of `url` (not empty) into `savePath`; an empty `name` lets the
  // engine name the file. `referenceUrl` may be null. The code pages are
  // kept with the URLs (IP2spTask::GetUrl hands them back).
  // KRN_E_NOT_INITIALIZED before the kernel started.
  virtual HRESULT CreateP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                 ULONG urlCodePage, ULONG referenceUrlCodePage, IP2spTask** task) = 0;
  // A P2sp task that fetches only what names the file until the host
  // confirms it (IP2spTask::ConfirmPreDownload).
  virtual HRESULT CreatePreDownloadP2spTask(BSTR url, BSTR referenceUrl, ULONG urlCodePage,
                                            ULONG referenceUrlCodePage, IP2spTask** task) = 0;
  // A P2sp task that continues the unfinished download an importer found
  // (IP2spDownloadHelper::CreateTaskImporter).
  virtual HRESULT CreateImportedP2spTask(IP2spTaskImporterResult* result, IP2spTask** task) = 0;
  // A torrent download: the seed file and its parsed info (IBtSeedFileParser),
  // the indexes of the files to download (null for all) and extra tracker
  // URLs (may be null). The arrays are borrowed for the call; the kernel
  // keeps a copy of the seed file.
  virtual HRESULT CreateBtTask(BSTR seedFilePath, IBtSeedFileInfo* seedFileInfo, BSTR savePath, BSTR name,
                               ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls, ULONG trackerUrlCount,
                               IBtTask** task) = 0;
  // A Bt task that continues the unfinished download a Bt importer found.
  virtual HRESULT CreateImportedBtTask(IBtTaskImporterResult* result, IBtSeedFileInfo* seedFileInfo,
                                       ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls,
                                       ULONG trackerUrlCount, IBtTask** task) = 0;
  // A download of one ed2k file link; E_FAIL when it is no such link.
  virtual HRESULT CreateEmuleTask(BSTR ed2kLink, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                  IEmuleTask** task) = 0;
  // An Emule task that continues the unfinished download an importer found.
  virtual HRESULT CreateImportedEmuleTask(IEmuleTaskImporterResult* result, IEmuleTask** task) = 0;
  // An empty group named `name`; `first` must not be null and is not used.
  // Its sub-tasks are added with IGroupTask::InsertTask.
  virtual HRESULT CreateGroupTask(BSTR first, BSTR name, BSTR description, IGroupTask** task) = 0;
  // Reads every stored task record once after start-up: the callback hears
  // each record, then Complete. S_FALSE when the load has already run: the
  // callback has heard Complete(S_OK) alone before the return.
  virtual HRESULT LoadInitiallyAsync(ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) = 0;
  // Raises `tasks` to a load level (ETaskLoadLevel: 0 main, else full); the
  // callback hears each loaded main object, then Complete. The array is
  // borrowed for the call. Tasks already at the level are reported at once;
  // S_FALSE when that was all of them (Complete came before the return).
  virtual HRESULT LoadTaskAsync(ITaskBasic** tasks, ULONG count, ULONG level, ITaskMgrLoadTaskCallback* callback,
                                ULONG cookie) = 0;
  // A snapshot of tasks by ETaskEnumKind. O(number of tasks).
  virtual HRESULT EnumTask(ULONG kind, IEnumTask** enumerator) = 0;
  // Removes tasks, their rows and, as `operation` says, their files; the
  // callback hears each task (see ITaskMgrBatchDestroyTaskCallback), then
  // Complete. Active tasks are skipped with KRN_E_TASK_ACTIVE. E_POINTER for
  // a null or empty array or before the kernel started; S_FALSE when the
  // batch ended at once (the callback has heard it).
  virtual HRESULT DestroyTaskAsync(ITaskBasic** tasks, ULONG count, ETaskFileDeleteOperation operation,
                                   ITaskMgrBatchDestroyTaskCallback* callback, ULONG cookie) = 0;
  // Finds stored tasks by `keyCount` keys of one ETaskFindKind; the callback
  // hears each match, then Complete (S_FALSE when nothing matched). The keys
  // are copied before the return. E_FAIL when no video-link key reads as a
  // link.
  virtual HRESULT FindTaskAsync(ULONG kind, const BYTE** keys, ULONG keyCount, ETaskClassFilter classFilter,
                                ITaskMgrBatchFindTaskCallback* callback, ULONG cookie) = 0;
  // The record of a known task; E_FAIL for an id the manager does not know.
  virtual HRESULT GetTaskFromId(ULONGLONG taskId, ITaskBasic** task) = 0;
  // How many main and full objects are alive in the process.
  virtual HRESULT GetLoadedObjectCount(ULONG* mainCount, ULONG* fullCount) = 0;
  // Fire the group-task events for tasks a host moved into or out of a
  // group on its own.
  virtual HRESULT NotifyGroupTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT NotifyGroupTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;

 protected:
  ~ITaskMgr() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr>) { return IID_ITaskMgr; }

inline constexpr IID IID_ITaskMgr2 = tessary::platform::MakeGuid("{94ACD0D8-8FC6-45B0-A473-63D2E8E35D13}");

struct ITaskMgr2 : IUnknown {
  // Finds stored files by search texts of "cid:", "gcid:" and "filesize:"
  // parts (hex hashes, decimal size); the callback hears each file, then
  // Complete. E_INVALIDARG when no key reads as such a text.
  virtual HRESULT FindTaskFileAsync(const WCHAR** keys, ULONG keyCount, ETaskClassFilter classFilter,
                                    ITaskMgrFindTaskFileCallback* callback, ULONG cookie) = 0;

 protected:
  ~ITaskMgr2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr2>) { return IID_ITaskMgr2; }

inline constexpr IID IID_ITaskMgr3 = tessary::platform::MakeGuid("{EBA08221-122B-4279-95A7-8F9224701F0A}");

struct ITaskMgr3 : IUnknown {
  // Fetches the torrent a magnet link names into `savePath`; the task is done
  // once the torrent file is there (a Bt task can then be made of it).
  // Text that is no magnet link makes no task.
  virtual HRESULT CreateMagnetTask(BSTR magnetLink, BSTR savePath, IMagnetTask** task) = 0;

 protected:
  ~ITaskMgr3() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr3>) { return IID_ITaskMgr3; }

inline constexpr IID IID_ITaskMgr4 = tessary::platform::MakeGuid("{BC177B37-6543-4364-BB05-B902B2A171D3}");

struct ITaskMgr4 : IUnknown {
  // A P2sp task recorded as already downloaded (TS_Succeeded), with the
  // times in seconds since 1970 and the file's size.
  virtual HRESULT CreateCompleteP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                         ULONG urlCodePage, ULONG referenceUrlCodePage, ULONGLONG creationTime,
                                         ULONGLONG completionTime, ULONGLONG fileSize, IP2spTask** task) = 0;

 protected:
  ~ITaskMgr4() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr4>) { return IID_ITaskMgr4; }

// The interfaces the creation entries hand out, answered by the main objects
// of the task types.
inline constexpr IID IID_IP2spTask = tessary::platform::MakeGuid("{9172A885-830A-4B15-9EEC-54705FEC66DE}");
inline constexpr IID IID_IBtTask = tessary::platform::MakeGuid("{B00A9346-9011-4CB7-B7EF-46C5D781EEE9}");
inline constexpr IID IID_IEmuleTask = tessary::platform::MakeGuid("{466DA8C4-64C0-43C7-A1AD-28BA7D2897D5}");
inline constexpr IID IID_IGroupTask = tessary::platform::MakeGuid("{DB044AF7-B8B6-4DCC-9B63-2C4A6A672B5C}");
inline constexpr IID IID_IMagnetTask = tessary::platform::MakeGuid("{86CFA246-5937-477E-AEC9-2EEA0E2E0A5D}");
