#pragma once

// The COM interfaces of a task's always-resident record and the completion
// interfaces of its start, stop and load. Declaration order is slot order
// (0-2 are IUnknown). Methods named Is... answer S_OK for true and S_FALSE
// for false.
//
// Threads: owning thread only; completions are called there.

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

struct ITaskBasicStartCallback : IUnknown {
  virtual HRESULT Complete(ITaskBasic* task, HRESULT result, ULONG cookie) = 0;

 protected:
  ~ITaskBasicStartCallback() = default;
};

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
  virtual HRESULT GetTask(ITask** task) = 0;
  virtual HRESULT GetId(ULONGLONG* id) = 0;
  virtual HRESULT GetType(ULONG* type) = 0;
  virtual HRESULT GetStatus(ULONG* status) = 0;
  virtual HRESULT IsInRecycle() = 0;
  virtual HRESULT GetCategory(ICategory** category) = 0;
  virtual HRESULT GetGroupTask(ITaskBasic** group) = 0;
  virtual HRESULT SetUserRead(BOOL read) = 0;
  virtual HRESULT IsUserRead() = 0;
  virtual HRESULT SetPlayable(BOOL playable) = 0;
  virtual HRESULT IsPlayable() = 0;
  virtual HRESULT SetBackground(BOOL background) = 0;
  virtual HRESULT IsBackground() = 0;
  virtual HRESULT Start(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) = 0;
  virtual HRESULT ReDownload(BOOL force, ITaskBasicStartCallback* callback, ULONG cookie) = 0;
  virtual HRESULT Reserved18(ULONG a, ULONG b, ULONG c, ULONG d, ULONG e, ULONG f) = 0;
  virtual HRESULT Stop(ITaskBasicStopCallback* callback, ULONG cookie) = 0;
  virtual HRESULT RemoveToRecycle() = 0;
  virtual HRESULT RecoverFromRecycle() = 0;
  // `level` 0 asks for the main object, any other value for the full object.
  virtual HRESULT Load(ULONG level, ITaskBasicLoadCallback* callback, ULONG cookie) = 0;
  virtual HRESULT IsDestroyed() = 0;
  virtual HRESULT AddDataFileReference() = 0;
  virtual HRESULT ReleaseDataFile() = 0;
  virtual HRESULT SetTagValue(ULONG bits, BOOL set) = 0;
  virtual HRESULT GetTagValue(ULONG* value) = 0;

 protected:
  ~ITaskBasic() = default;
};

struct ITaskBasic2 : IUnknown {
  virtual HRESULT SetStopTaskReason(ULONG reason) = 0;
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
