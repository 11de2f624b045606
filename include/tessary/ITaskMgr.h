#pragma once

// The task manager's COM interface. Declaration order is slot order (0-2
// are IUnknown). Owning thread only.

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

// The task classes a batch find accepts; its values come with the finds.
enum ETaskClassFilter : ULONG {};

inline constexpr IID IID_ITaskMgr = tessary::platform::MakeGuid("{D883F084-E2E3-486E-BE06-7A95D3B6659C}");

struct ITaskMgr : IUnknown {
  virtual HRESULT AttachListener(IUnknown* sink) = 0;
  virtual HRESULT DetachListener(IUnknown* sink) = 0;
  virtual HRESULT CreateP2spTask(BSTR url, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                 ULONG urlCodePage, ULONG referenceUrlCodePage, IP2spTask** task) = 0;
  virtual HRESULT CreatePreDownloadP2spTask(BSTR url, BSTR referenceUrl, ULONG urlCodePage,
                                            ULONG referenceUrlCodePage, IP2spTask** task) = 0;
  virtual HRESULT CreateImportedP2spTask(IP2spTaskImporterResult* result, IP2spTask** task) = 0;
  virtual HRESULT CreateBtTask(BSTR seedFilePath, IBtSeedFileInfo* seedFileInfo, BSTR savePath, BSTR name,
                               ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls, ULONG trackerUrlCount,
                               IBtTask** task) = 0;
  virtual HRESULT CreateImportedBtTask(IBtTaskImporterResult* result, IBtSeedFileInfo* seedFileInfo,
                                       ULONG* fileIndexes, ULONG fileIndexCount, BSTR* trackerUrls,
                                       ULONG trackerUrlCount, IBtTask** task) = 0;
  virtual HRESULT CreateEmuleTask(BSTR ed2kLink, BSTR referenceUrl, BSTR savePath, BSTR name, BSTR description,
                                  IEmuleTask** task) = 0;
  virtual HRESULT CreateImportedEmuleTask(IEmuleTaskImporterResult* result, IEmuleTask** task) = 0;
  virtual HRESULT CreateGroupTask(BSTR first, BSTR name, BSTR description, IGroupTask** task) = 0;
  virtual HRESULT LoadInitiallyAsync(ITaskMgrLoadInitiallyCallback* callback, ULONG cookie) = 0;
  virtual HRESULT LoadTaskAsync(ITaskBasic** tasks, ULONG count, ULONG level, ITaskMgrLoadTaskCallback* callback,
                                ULONG cookie) = 0;
  virtual HRESULT EnumTask(ULONG kind, IEnumTask** enumerator) = 0;
  virtual HRESULT DestroyTaskAsync(ITaskBasic** tasks, ULONG count, ETaskFileDeleteOperation operation,
                                   ITaskMgrBatchDestroyTaskCallback* callback, ULONG cookie) = 0;
  virtual HRESULT FindTaskAsync(ULONG kind, const BYTE** keys, ULONG keyCount, ETaskClassFilter classFilter,
                                ITaskMgrBatchFindTaskCallback* callback, ULONG cookie) = 0;
  virtual HRESULT GetTaskFromId(ULONGLONG taskId, ITaskBasic** task) = 0;
  virtual HRESULT GetLoadedObjectCount(ULONG* mainCount, ULONG* fullCount) = 0;
  virtual HRESULT NotifyGroupTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT NotifyGroupTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;

 protected:
  ~ITaskMgr() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr>) { return IID_ITaskMgr; }

inline constexpr IID IID_ITaskMgr2 = tessary::platform::MakeGuid("{94ACD0D8-8FC6-45B0-A473-63D2E8E35D13}");

struct ITaskMgr2 : IUnknown {
  // Finds stored files by search texts of "cid:", "gcid:" and "filesize:" parts.
  virtual HRESULT FindTaskFileAsync(const WCHAR** keys, ULONG keyCount, ETaskClassFilter classFilter,
                                    ITaskMgrFindTaskFileCallback* callback, ULONG cookie) = 0;

 protected:
  ~ITaskMgr2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr2>) { return IID_ITaskMgr2; }

inline constexpr IID IID_ITaskMgr3 = tessary::platform::MakeGuid("{EBA08221-122B-4279-95A7-8F9224701F0A}");

struct ITaskMgr3 : IUnknown {
  virtual HRESULT CreateMagnetTask(BSTR magnetLink, BSTR savePath, IMagnetTask** task) = 0;

 protected:
  ~ITaskMgr3() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgr3>) { return IID_ITaskMgr3; }

inline constexpr IID IID_ITaskMgr4 = tessary::platform::MakeGuid("{BC177B37-6543-4364-BB05-B902B2A171D3}");

struct ITaskMgr4 : IUnknown {
  // A P2sp task recorded as already downloaded.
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
