#pragma once

// The COM interfaces of a task's main object: ITask, which every type's
// interface begins with, and the numbered interfaces that the task template
// adds to every type. Declaration order is slot order (0-2 are IUnknown).
// Methods named Is... answer S_OK for true and S_FALSE for false.
//
// Threads: owning thread only.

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
  virtual HRESULT GetExtra(ITaskExtra** extra) = 0;
  virtual HRESULT GetStatusDetail(ITaskStatusDetail** detail) = 0;
  virtual HRESULT Commit() = 0;
  virtual HRESULT IsCommited() = 0;
  virtual HRESULT GetSavePath(BSTR* path) = 0;
  virtual HRESULT SetSavePath(const WCHAR* path) = 0;
  virtual HRESULT Rename(const WCHAR* name) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT SetDescription(const WCHAR* text) = 0;
  virtual HRESULT GetDescription(BSTR* text) = 0;
  virtual HRESULT SetCacheLockLevel(ULONG level) = 0;
  virtual HRESULT GetCacheLockLevel(ULONG* level) = 0;
  virtual HRESULT IsContinuable() = 0;
  virtual HRESULT GetCreationTime(ULONGLONG* seconds) = 0;
  virtual HRESULT GetCompletionTime(ULONGLONG* seconds) = 0;
  virtual HRESULT GetRemovingToRecycleTime(ULONGLONG* seconds) = 0;
  virtual HRESULT SetAdditionalFlag(ULONG index, BOOL on) = 0;
  virtual HRESULT IsAdditionalFlagOn(ULONG index) = 0;

 protected:
  ~ITask() = default;
};

struct ITask3 : IUnknown {
  virtual HRESULT ChangeName(const WCHAR* name) = 0;

 protected:
  ~ITask3() = default;
};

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
