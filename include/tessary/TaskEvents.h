#pragma once
// The sink interfaces of the task world: the task manager, every task object and
// the per-type objects. A client offers one sink to the task manager, which
// attaches it to each of its sixteen firers that the sink answers. Sinks are
// called on the owning thread; their results are ignored. The objects and
// arrays passed are borrowed for the call (a sink that keeps one AddRefs
// it). An ...ing event comes before the change, an ...ed event after;
// change masks name the figures that changed in the status detail's or the
// channel info's getter order, bit 0 first.

#include "tessary/Unknown.h"

struct ITaskMgr;
struct ITaskBasic;
struct ITask;
struct ITaskStatusDetail;
struct ITaskExtra;
struct ITaskChannelInfo;
struct ITaskFileOperator;
struct IP2spTask;
struct IP2spTaskStatusDetail;
struct IBtTask;
struct IBtTaskStatusDetail;
struct IBtFile;
struct IEmuleTask;
struct IEmuleTaskStatusDetail;
struct IGroupTask;
struct IMagnetTaskStatusDetail;

inline constexpr IID IID_ITaskMgrEvent = tessary::platform::MakeGuid("{0B3EA2BB-9F25-49B2-937F-9058AF147E9E}");
inline constexpr IID IID_ITaskBasicEvent = tessary::platform::MakeGuid("{08885C94-ADDB-4FD5-9F89-8E98A30646A4}");
inline constexpr IID IID_ITaskEvent = tessary::platform::MakeGuid("{3C3BC44A-B9DF-4C63-9D3E-07E6B63E206D}");
inline constexpr IID IID_ITaskStatusDetailEvent = tessary::platform::MakeGuid("{718584BC-309C-42CD-8CEC-7E0114C9F0D0}");
inline constexpr IID IID_ITaskExtraEvent = tessary::platform::MakeGuid("{8786F6EC-F891-47B2-A57D-43EFFC4BE182}");
inline constexpr IID IID_ITaskChannelInfoEvent = tessary::platform::MakeGuid("{5AE173C3-8080-4C2C-BFCA-EA85A147277F}");
inline constexpr IID IID_ITaskFileOperatorEvent = tessary::platform::MakeGuid("{3484F594-51A8-4858-AB9B-B2BD1D33FDEC}");
inline constexpr IID IID_IP2spTaskEvent = tessary::platform::MakeGuid("{95934D47-96D7-481D-B4A0-787A67701BE0}");
inline constexpr IID IID_IP2spTaskStatusDetailEvent = tessary::platform::MakeGuid("{52A3D3ED-1FDC-4E75-945E-29F2005AE09A}");
inline constexpr IID IID_IBtTaskEvent = tessary::platform::MakeGuid("{647C43E5-697D-4945-AA95-2F43DFB276EC}");
inline constexpr IID IID_IBtTaskStatusDetailEvent = tessary::platform::MakeGuid("{53ACBD8C-A34F-4FD1-B661-AAE978B5B224}");
inline constexpr IID IID_IBtFileEvent = tessary::platform::MakeGuid("{F3C1AC42-81AA-4620-A6EE-57217F438213}");
inline constexpr IID IID_IEmuleTaskEvent = tessary::platform::MakeGuid("{41594E60-69D5-45AA-B42D-DF208C5AB230}");
inline constexpr IID IID_IEmuleTaskStatusDetailEvent = tessary::platform::MakeGuid("{1D4C522E-89FE-401E-814C-3C61138F6FDE}");
inline constexpr IID IID_IGroupTaskEvent = tessary::platform::MakeGuid("{64F0227A-FE27-466A-A0A9-781DA7E5925E}");
inline constexpr IID IID_IMagnetTaskStatusDetailEvent = tessary::platform::MakeGuid("{0D4411DF-FDEC-4A50-9812-37AD27380A5B}");

struct ITaskMgrEvent : IUnknown {
  // The kernel started or stops the manager.
  virtual HRESULT OnInitialized(ITaskMgr* source) = 0;
  virtual HRESULT OnUninitializing(ITaskMgr* source) = 0;
  virtual HRESULT OnUninitialized(ITaskMgr* source) = 0;
  // A task was created (before its Commit), or is being destroyed.
  virtual HRESULT OnTaskCreated(ITaskMgr* source, ITaskBasic* task) = 0;
  virtual HRESULT OnTaskDestroying(ITaskMgr* source, ITaskBasic* task) = 0;
  virtual HRESULT OnTaskDestroyed(ITaskMgr* source, ITaskBasic* task) = 0;

 protected:
  ~ITaskMgrEvent() = default;
};

struct ITaskBasicEvent : IUnknown {
  // The record was made, reset for a new download (ReDownload), or is torn
  // down.
  virtual HRESULT OnInitialized(ITaskBasic* task) = 0;
  virtual HRESULT OnReInitialized(ITaskBasic* task) = 0;
  virtual HRESULT OnUninitializing(ITaskBasic* task) = 0;
  virtual HRESULT OnUninitialized(ITaskBasic* task) = 0;
  // GetStatus answers the new ETaskStatus; `previousStatus` is the old one.
  virtual HRESULT OnStatusChanged(ITaskBasic* task, LONG previousStatus) = 0;
  // One of the record's flags or its category changed.
  virtual HRESULT OnInRecycleStateChanged(ITaskBasic* task) = 0;
  virtual HRESULT OnCategoryChanged(ITaskBasic* task) = 0;
  virtual HRESULT OnUserReadChanged(ITaskBasic* task) = 0;
  virtual HRESULT OnPlayableChanged(ITaskBasic* task) = 0;
  virtual HRESULT OnBackgroundChanged(ITaskBasic* task) = 0;

 protected:
  ~ITaskBasicEvent() = default;
};

struct ITaskEvent : IUnknown {
  // A setting of the main object changed; `propertyId` of
  // OnExtraPropertyChanged is a TaskExtraPropertyCode.
  virtual HRESULT OnSavePathChanged(ITask* task) = 0;
  virtual HRESULT OnNameChanged(ITask* task) = 0;
  virtual HRESULT OnDescriptionChanged(ITask* task) = 0;
  virtual HRESULT OnExtraPropertyChanged(ITask* task, LONG propertyId) = 0;
  virtual HRESULT OnCacheLockLevelChanged(ITask* task) = 0;
  // The task is about to start or stop in the engine.
  virtual HRESULT OnPreStarted(ITask* task) = 0;
  virtual HRESULT OnPreStopped(ITask* task) = 0;
  // The main object was loaded.
  virtual HRESULT OnLoaded(ITask* task) = 0;
  // ITask::SetAdditionalFlag changed flag `flag`.
  virtual HRESULT OnAdditionFlagChanged(ITask* task, LONG flag) = 0;

 protected:
  ~ITaskEvent() = default;
};

// The live figures of a task changed (every poll that changed one).
struct ITaskStatusDetailEvent : IUnknown {
  virtual HRESULT OnStatusDetailChanged(ITaskStatusDetail* detail, LONG changeMask) = 0;

 protected:
  ~ITaskStatusDetailEvent() = default;
};

// A full object was loaded.
struct ITaskExtraEvent : IUnknown {
  virtual HRESULT OnLoaded(ITaskExtra* extra) = 0;

 protected:
  ~ITaskExtraEvent() = default;
};

// A tracked channel info's figures changed.
struct ITaskChannelInfoEvent : IUnknown {
  virtual HRESULT OnChannelInfoChanged(ITaskChannelInfo* channelInfo, LONG changeMask) = 0;

 protected:
  ~ITaskChannelInfoEvent() = default;
};

// What the engine reports of one file of a task.
struct ITaskFileOperatorEvent : IUnknown {
  virtual HRESULT OnHeadFirstStatusChanged(ITaskFileOperator* fileOperator) = 0;
  virtual HRESULT OnResourceStatusDetailChanged(ITaskFileOperator* fileOperator, LONG value) = 0;
  virtual HRESULT OnRemoteTaskStatusChanged(ITaskFileOperator* fileOperator) = 0;

 protected:
  ~ITaskFileOperatorEvent() = default;
};

// The P2sp task's URL changed, or one of its extra settings
// (P2spExtraPropertyId).
struct IP2spTaskEvent : IUnknown {
  virtual HRESULT OnUrlChanged(IP2spTask* task) = 0;
  virtual HRESULT OnExtraPropertyChanged(IP2spTask* task, ULONG propertyId) = 0;

 protected:
  ~IP2spTaskEvent() = default;
};

// The figures of a P2sp task changed; the mask bits follow IP2spTaskStatusDetail.
struct IP2spTaskStatusDetailEvent : IUnknown {
  virtual HRESULT OnStatusDetailChanged(IP2spTaskStatusDetail* detail, LONG changeMask) = 0;

 protected:
  ~IP2spTaskStatusDetailEvent() = default;
};

// What changed of a Bt task: the kernel's torrent copy is made, the file
// selection changed (the positions that became selected and deselected),
// the tracker list, the tracked files, a setting, a failed seeding start,
// the display name.
struct IBtTaskEvent : IUnknown {
  virtual HRESULT OnSeedFileCopied(IBtTask* task) = 0;
  virtual HRESULT OnDownloadFileChanged(IBtTask* task, const ULONG* selected, ULONG selectedCount, const ULONG* deselected, ULONG deselectedCount) = 0;
  virtual HRESULT OnTrackerUrlChanged(IBtTask* task) = 0;
  virtual HRESULT OnFileTrackedChanged(IBtTask* task) = 0;
  virtual HRESULT OnExtraPropertyChanged(IBtTask* task, ULONG propertyId) = 0;
  virtual HRESULT OnSeedingFailed(IBtTask* task) = 0;
  virtual HRESULT OnDisplayNameChanged(IBtTask* task) = 0;

 protected:
  ~IBtTaskEvent() = default;
};

// The figures of a Bt task changed; the mask bits follow IBtTaskStatusDetail.
struct IBtTaskStatusDetailEvent : IUnknown {
  virtual HRESULT OnStatusDetailChanged(IBtTaskStatusDetail* detail, ULONG changeMask) = 0;

 protected:
  ~IBtTaskStatusDetailEvent() = default;
};

// One file of a tracked Bt task changed: its selection, its P2sp transfer,
// its status, its checked bytes, or its content ids became known.
struct IBtFileEvent : IUnknown {
  virtual HRESULT OnDownloadChanged(IBtFile* file) = 0;
  virtual HRESULT OnP2spTransferingChanged(IBtFile* file) = 0;
  virtual HRESULT OnStatusChanged(IBtFile* file) = 0;
  virtual HRESULT OnReceiveValidSizeChanged(IBtFile* file) = 0;
  virtual HRESULT OnCidGcidReceived(IBtFile* file) = 0;

 protected:
  ~IBtFileEvent() = default;
};

// A setting of an Emule task's full object changed.
struct IEmuleTaskEvent : IUnknown {
  virtual HRESULT OnExtraPropertyChanged(IEmuleTask* task, ULONG propertyId) = 0;

 protected:
  ~IEmuleTaskEvent() = default;
};

// The figures of an Emule task changed.
struct IEmuleTaskStatusDetailEvent : IUnknown {
  virtual HRESULT OnStatusDetailChanged(IEmuleTaskStatusDetail* detail, ULONG changeMask) = 0;

 protected:
  ~IEmuleTaskStatusDetailEvent() = default;
};

// The sub-tasks of a group came, went or moved (`reason` as for views), or
// its download queue changed (the positions added and removed).
struct IGroupTaskEvent : IUnknown {
  virtual HRESULT OnTaskInserted(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoving(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskRemoved(IGroupTask* group, ITaskBasic** tasks, ULONG count) = 0;
  virtual HRESULT OnTaskMoving(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) = 0;
  virtual HRESULT OnTaskMoved(IGroupTask* group, ITaskBasic** tasks, ULONG count, ULONG reason) = 0;
  virtual HRESULT OnDownloadSubTaskChanged(IGroupTask* group, const ULONG* added, ULONG addedCount, const ULONG* removed, ULONG removedCount) = 0;

 protected:
  ~IGroupTaskEvent() = default;
};

// The figures of a magnet task changed.
struct IMagnetTaskStatusDetailEvent : IUnknown {
  virtual HRESULT OnStatusDetailChanged(IMagnetTaskStatusDetail* detail, ULONG changeMask) = 0;

 protected:
  ~IMagnetTaskStatusDetailEvent() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskMgrEvent>) { return IID_ITaskMgrEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskBasicEvent>) { return IID_ITaskBasicEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskEvent>) { return IID_ITaskEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskStatusDetailEvent>) { return IID_ITaskStatusDetailEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskExtraEvent>) { return IID_ITaskExtraEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskChannelInfoEvent>) { return IID_ITaskChannelInfoEvent; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskFileOperatorEvent>) { return IID_ITaskFileOperatorEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskEvent>) { return IID_IP2spTaskEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IP2spTaskStatusDetailEvent>) { return IID_IP2spTaskStatusDetailEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IBtTaskEvent>) { return IID_IBtTaskEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IBtTaskStatusDetailEvent>) { return IID_IBtTaskStatusDetailEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IBtFileEvent>) { return IID_IBtFileEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskEvent>) { return IID_IEmuleTaskEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskStatusDetailEvent>) { return IID_IEmuleTaskStatusDetailEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IGroupTaskEvent>) { return IID_IGroupTaskEvent; }
constexpr IID InterfaceIdOf(std::type_identity<IMagnetTaskStatusDetailEvent>) { return IID_IMagnetTaskStatusDetailEvent; }
