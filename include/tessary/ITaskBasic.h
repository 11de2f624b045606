#pragma once

// The COM interfaces of a task's always-resident record and the completion
// interfaces of its start, stop and load. Declaration order is slot order
// (0-2 are IUnknown). Methods named Is... answer S_OK for true and S_FALSE
// for false.
//
// The record is the part of a task the kernel keeps in memory for every
// known task: id, type, status, category and flags. Its main and full
// objects are loaded on demand (ITaskMgr::LoadTaskAsync, Load).
//
// Threads: owning thread only; completions are called there, once each,
// from the message loop.

#include "tessary/Unknown.h"

struct ITask;
struct ICategory;
struct ITaskBasic;

inline constexpr IID IID_ITaskBasic = tessary::platform::MakeGuid("{8A667E2A-AD03-48D0-BF22-8458B0BB6ECF}");
inline constexpr IID IID_ITaskBasic2 = tessary::platform::MakeGuid("{FC055BA3-9B79-48B3-B1DF-56224B73F305}");
inline constexpr IID IID_ITaskBasicStartCallback =
    tessary::platform::MakeGuid("{8B2C80D2-4F31-46F0-B02C-D4C0042D1860}");
inline constexpr IID IID_ITaskBasicStopCallback =
    tessary::platform::MakeGuid("{0C1642A4-6A4C-41C3-BC12-7BF5193753B5}");
inline constexpr IID IID_ITaskBasicLoadCallback =
    tessary::platform::MakeGuid("{11B7E66C-4AD7-4608-8F22-C72B74E5D883}");

// Start's and ReDownload's outcome: S_OK once the engine runs the task, or
// why it did not start (KRN_E_TASK_WAITING for a task queued behind a
// running limit, KRN_E_SEED_FILE_UNAVAILABLE, KRN_E_TASK_COMPLETED, ...).
struct ITaskBasicStartCallback : IUnknown {
  virtual HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskBasicStartCallback() = default;
};

// Stop's outcome, once the engine has let go of the task.
struct ITaskBasicStopCallback : IUnknown {
  virtual HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskBasicStopCallback() = default;
};

struct ITaskBasicLoadCallback : IUnknown {
  virtual HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskBasicLoadCallback() = default;
};

struct ITaskBasic : IUnknown {
  // The main object; KRN_E_TASK_NOT_LOADED until it is loaded.
  virtual HRESULT GetTask(ITask** task) = 0;
  virtual HRESULT GetId(ULONGLONG* id) = 0;
  // An ETaskType.
  virtual HRESULT GetType(ULONG* type) = 0;
  // An ETaskStatus.
  virtual HRESULT GetStatus(ULONG* status) = 0;
  virtual HRESULT IsInRecycle() = 0;
  // The category the task is filed in; E_FAIL for a task of the root or a
  // sub-task of a group.
  virtual HRESULT GetCategory(ICategory** category) = 0;
  // The group a sub-task belongs to; E_FAIL for a task of no group.
  virtual HRESULT GetGroupTask(ITaskBasic** group) = 0;
  // Host flags kept with the task (views count the unread ones).
  virtual HRESULT SetUserRead(BOOL read) = 0;
  virtual HRESULT IsUserRead() = 0;
  virtual HRESULT SetPlayable(BOOL playable) = 0;
  virtual HRESULT IsPlayable() = 0;
  // A background task is in no view and no category; S_FALSE when the flag
  // was already that value.
  virtual HRESULT SetBackground(BOOL background) = 0;
  virtual HRESULT IsBackground() = 0;
  // Starts (or continues) the download; the callback (may be null) hears the
  // outcome, ITaskBasicEvent::OnStatusChanged each status. `force` starts
  // it past its category's and group's running limits.
  // KRN_E_TASK_PREDOWNLOADING, KRN_E_TASK_PENDING while a start or stop is
  // under way.
  virtual HRESULT Start(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) = 0;
  // Throws the downloaded data away and starts again from the first byte.
  // KRN_E_TASK_ACTIVE while the task runs; KRN_E_TASK_PENDING.
  virtual HRESULT ReDownload(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) = 0;
  // E_NOTIMPL.
  virtual HRESULT Reserved18(ULONG a, ULONG b, ULONG c, ULONG d, ULONG e, ULONG f) = 0;
  // Stops a running or waiting task (TS_Stopped; a seeding one ends
  // TS_Succeeded); the callback (may be null) hears the outcome.
  virtual HRESULT Stop(ITaskBasicStopCallback* callback, ULONG cookie) = 0;
  // Moves an idle task into the recycle bin and back; the files stay.
  // KRN_E_TASK_ACTIVE while it runs.
  virtual HRESULT RemoveToRecycle() = 0;
  virtual HRESULT RecoverFromRecycle() = 0;
  // Loads the task's objects; `level` 0 asks for the main object, any other
  // value for the full object. The callback hears the end.
  virtual HRESULT Load(ULONG level, ITaskBasicLoadCallback* callback, ULONG cookie) = 0;
  // S_OK once the task has been destroyed (ITaskMgr::DestroyTaskAsync).
  virtual HRESULT IsDestroyed() = 0;
  // No data-file references are kept: S_FALSE.
  virtual HRESULT AddDataFileReference() = 0;
  virtual HRESULT ReleaseDataFile() = 0;
  // Sets (`set`) or clears the tag `bits`; views with a tag hold the tasks
  // whose bits share one with it (CategoryViewType.h).
  virtual HRESULT SetTagValue(ULONG bits, BOOL set) = 0;
  virtual HRESULT GetTagValue(ULONG* value) = 0;

 protected:
  ~ITaskBasic() = default;
};

struct ITaskBasic2 : IUnknown {
  // An ETaskStopReason the next stop reports.
  virtual HRESULT SetStopTaskReason(ULONG reason) = 0;
  // A task free from scheduling is never stopped, rotated or counted by the
  // start scheduler, and starts whenever it waits.
  virtual HRESULT SetFreeFromSchedule(BOOL free) = 0;
  virtual HRESULT IsFreeFromSchedule() = 0;

 protected:
  ~ITaskBasic2() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskBasic>) { return IID_ITaskBasic; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskBasic2>) { return IID_ITaskBasic2; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskBasicStartCallback>) { return IID_ITaskBasicStartCallback; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskBasicStopCallback>) { return IID_ITaskBasicStopCallback; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskBasicLoadCallback>) { return IID_ITaskBasicLoadCallback; }
