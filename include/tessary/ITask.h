#pragma once

// The COM interfaces of a task's main object: ITask, which every type's
// interface begins with, and the numbered interfaces that the task template
// adds to every type. Declaration order is slot order (0-2 are IUnknown).
// Methods named Is... answer S_OK for true and S_FALSE for false.
//
// A task has three objects: its record (ITaskBasic: id, type, status, start
// and stop), always in memory once known; its main object (ITask and the
// type's interface: names, paths, sizes), loaded on demand; and its full
// object (ITaskExtra and the type's extra: settings), loaded on demand too.
// A main object whose record is gone answers KRN_E_OBJECT_DETACHED.
//
// Threads: owning thread only.
//
// Ownership: texts passed in are copied; BSTRs handed out are new and the
// caller's to free; interfaces handed out carry one reference, and their out
// pointers must point to null on entry.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct ITaskBasic;
struct ITaskExtra;
struct ITaskStatusDetail;

inline constexpr IID IID_ITask = tessary::platform::MakeGuid("{BA172B52-68F5-4898-9A9E-934D0EEB9145}");
inline constexpr IID IID_ITask3 = tessary::platform::MakeGuid("{439A7212-2ABD-49F7-BF59-BE288E57A36C}");
inline constexpr IID IID_ITask5 = tessary::platform::MakeGuid("{095CB3FF-18C4-4A2B-9EAF-EEC510F386AE}");
inline constexpr IID IID_ITask6 = tessary::platform::MakeGuid("{45C17AB4-C808-4D22-B5CE-D06B7FFEF551}");
inline constexpr IID IID_ITask7 = tessary::platform::MakeGuid("{ED5BFDA6-2FB5-42F0-870D-AD162B620461}");
inline constexpr IID IID_ITask8 = tessary::platform::MakeGuid("{448A0C5D-EEB1-4E3B-AD95-A607153EF9D4}");
inline constexpr IID IID_ITask9 = tessary::platform::MakeGuid("{48D748D6-1878-4E16-9912-B5692DE8F2BA}");

struct ITask : IUnknown {
  virtual HRESULT GetBasic(ITaskBasic** basic) = 0;
  // KRN_E_TASK_EXTRA_NOT_LOADED until the task is loaded at the full level.
  virtual HRESULT GetExtra(ITaskExtra** extra) = 0;
  // The live figures of the download (ITaskStatusDetail, or the type's).
  virtual HRESULT GetStatusDetail(ITaskStatusDetail** detail) = 0;
  // Stores a new task: until then it lives in memory only and nothing of it
  // survives a restart. The rows are written in the background; S_OK also
  // when committed before; E_FAIL, still uncommitted, when no rows can be
  // made.
  virtual HRESULT Commit() = 0;
  virtual HRESULT IsCommited() = 0;
  // The folder, ending in '/'.
  virtual HRESULT GetSavePath(BSTR* path) = 0;
  // A separator is added when missing; the files are not moved.
  virtual HRESULT SetSavePath(const WCHAR* path) = 0;
  // Renames a finished task's file on disk and the task (a name without
  // separators). KRN_E_TASK_NOT_COMPLETED before TS_Succeeded;
  // KRN_E_FILE_NOT_FOUND, KRN_E_FILE_EXISTS, or E_FAIL for the rename.
  virtual HRESULT Rename(const WCHAR* name) = 0;
  // The file's (or a Bt task's folder's) name, without the folder.
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT SetDescription(const WCHAR* text) = 0;
  virtual HRESULT GetDescription(BSTR* text) = 0;
  // Keeps the task's objects in memory when no one holds them: 0 lets them
  // go, any other value keeps the main object, 2 also the full object.
  // S_FALSE when the level was already that value.
  virtual HRESULT SetCacheLockLevel(ULONG level) = 0;
  virtual HRESULT GetCacheLockLevel(ULONG* level) = 0;
  // S_OK when a start would continue from the files already on disk.
  virtual HRESULT IsContinuable() = 0;
  // Times of the task, in seconds.
  virtual HRESULT GetCreationTime(ULONGLONG* seconds) = 0;
  virtual HRESULT GetCompletionTime(ULONGLONG* seconds) = 0;
  virtual HRESULT GetRemovingToRecycleTime(ULONGLONG* seconds) = 0;
  // Two host flags, `index` 0 or 1 (E_INVALIDARG otherwise), stored with
  // the task; flag 0 set keeps the task's bytes out of the global flow
  // totals. S_FALSE when the flag already had that value.
  virtual HRESULT SetAdditionalFlag(ULONG index, BOOL on) = 0;
  virtual HRESULT IsAdditionalFlagOn(ULONG index) = 0;

 protected:
  ~ITask() = default;
};

struct ITask3 : IUnknown {
  // The name the download will write, before it has finished: nothing on
  // disk moves. KRN_E_TASK_ACTIVE while it runs; KRN_E_TASK_COMPLETED once
  // finished (use Rename).
  virtual HRESULT ChangeName(const WCHAR* name) = 0;

 protected:
  ~ITask3() = default;
};

// The acceleration requests of ITask5-9 go to the engine's task as they are;
// E_FAIL while the task has no engine task (it is not running).
struct ITask5 : IUnknown {
  virtual HRESULT QueryDCDN2WithProductType(LONG productType, const char* text, LONG length) = 0;

 protected:
  ~ITask5() = default;
};

struct ITask6 : IUnknown {
  virtual HRESULT DiscardDCDN2Resources() = 0;

 protected:
  ~ITask6() = default;
};

struct ITask7 : IUnknown {
  virtual HRESULT EnableFreeDcdn(LONG filePosition) = 0;
  virtual HRESULT DisableFreeDcdn(LONG filePosition) = 0;
  virtual HRESULT QueryFreeDcdnAccelerate(LONG filePosition) = 0;
  virtual HRESULT SetFreeDcdnDownloadSpeedLimit(ULONG limit) = 0;

 protected:
  ~ITask7() = default;
};

struct ITask8 : IUnknown {
  virtual HRESULT QueryDCDN2WithProductTypeAndToken(LONG productType, const char* text, LONG length,
                                                    const char* token, LONG tokenLength) = 0;

 protected:
  ~ITask8() = default;
};

struct ITask9 : IUnknown {
  virtual HRESULT QueryDCDN2WithSessionIDAndVerifyInfo(LONG productType, const char* first, LONG firstLength,
                                                       const char* second, LONG secondLength, const char* third,
                                                       LONG thirdLength) = 0;

 protected:
  ~ITask9() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITask>) { return IID_ITask; }
constexpr IID InterfaceIdOf(std::type_identity<ITask3>) { return IID_ITask3; }
constexpr IID InterfaceIdOf(std::type_identity<ITask5>) { return IID_ITask5; }
constexpr IID InterfaceIdOf(std::type_identity<ITask6>) { return IID_ITask6; }
constexpr IID InterfaceIdOf(std::type_identity<ITask7>) { return IID_ITask7; }
constexpr IID InterfaceIdOf(std::type_identity<ITask8>) { return IID_ITask8; }
constexpr IID InterfaceIdOf(std::type_identity<ITask9>) { return IID_ITask9; }
