#pragma once

// The per-file handle of a task's download, as clients use it: verification
// data for the engine, the engine's play, index and unreceived-range
// answers, the received bytes per resource type and origin, and VIP servers
// and peers as extra resources. Declaration order is slot order (0-2 are
// IUnknown). A null out pointer gives E_INVALIDARG, and so does a filled
// *out for interface outputs.
//
// Threads: owning thread only; the completions run on it too.

#include "tessary/Bstr.h"
#include "tessary/Unknown.h"

struct ITaskExtra;
struct ITaskVerifyInfo;
struct ITaskVerifyInfoSetting;
struct IResTypeFlow;
struct IUnRecvdRangeInfoList;
struct IVipServerInfo;
struct IVipServerInfoSetting;
struct IVipPeerInfo;
struct IVipPeerInfoSetting;
struct IResourceStatusDetail;
struct ITaskFileOperator;

inline constexpr IID IID_ITaskFileOperator = tessary::platform::MakeGuid("{0569B618-3CEE-4CD2-BAB8-9C14C4B63F1A}");
inline constexpr IID IID_IVipTaskFileOperator = tessary::platform::MakeGuid("{D77F795F-5D4A-4519-92E8-865F1C5227B1}");
inline constexpr IID IID_ITaskFileOperatorQueryPlayInfoCallback =
    tessary::platform::MakeGuid("{6B0E4C55-2D7A-4E0B-9A41-5C3F1E27B8D2}");
inline constexpr IID IID_ITaskFileOperatorQueryIndexInfoCallback =
    tessary::platform::MakeGuid("{A3D1F2E4-7B69-4C58-8E0D-1F6A2B3C4D5E}");
inline constexpr IID IID_ITaskFileOperatorGetUnRecvdRangeArrayCallback =
    tessary::platform::MakeGuid("{4E8C2A17-93B5-4F6D-B0A2-7D1E5C9F3A68}");

// `result` is E_FAIL when the engine failed or skipped the query, else S_OK.
struct ITaskFileOperatorQueryPlayInfoCallback : IUnknown {
  virtual HRESULT OnQueryPlayInfo(ITaskFileOperator* fileOperator, HRESULT result, ULONG value, BSTR text,
                                  LONG cookie) = 0;

 protected:
  ~ITaskFileOperatorQueryPlayInfoCallback() = default;
};

// The hashes point to 20 bytes each, valid during the call; null without an answer.
struct ITaskFileOperatorQueryIndexInfoCallback : IUnknown {
  virtual HRESULT OnQueryIndexInfo(ITaskFileOperator* fileOperator, HRESULT result, const BYTE* cid,
                                   const BYTE* gcid, ULONGLONG fileSize, LONG cookie) = 0;

 protected:
  ~ITaskFileOperatorQueryIndexInfoCallback() = default;
};

// The ranges are in the operator's range list by the time of the call.
struct ITaskFileOperatorGetUnRecvdRangeArrayCallback : IUnknown {
  virtual HRESULT OnGetUnRecvdRangeArray(ITaskFileOperator* fileOperator, HRESULT result, LONG cookie) = 0;

 protected:
  ~ITaskFileOperatorGetUnRecvdRangeArrayCallback() = default;
};

struct ITaskFileOperator : IUnknown {
  // E_FAIL when the task's main object is gone.
  virtual HRESULT GetTaskExtra(ITaskExtra** extra) = 0;
  virtual HRESULT GetFileIndex(ULONG* index) = 0;
  // KRN_E_TASK_NOT_RUNNING without an engine task; nothing is kept then.
  virtual HRESULT SetVerifyInfo(ITaskVerifyInfo* info) = 0;
  virtual HRESULT CreateVerifyInfoSetting(ITaskVerifyInfoSetting** setting) = 0;
  // The caller releases each element and frees the array with FreeFlowInfo.
  virtual HRESULT GetFlowInfo(IResTypeFlow*** flows, ULONG* count) = 0;
  virtual HRESULT FreeFlowInfo(IResTypeFlow** flows) = 0;
  // The three queries answer S_OK at once; the callback (may be null) hears
  // the engine's answer later.
  virtual HRESULT QueryPlayInfoAsync(ITaskFileOperatorQueryPlayInfoCallback* callback, LONG cookie) = 0;
  virtual HRESULT QueryIndexInfoAsync(ITaskFileOperatorQueryIndexInfoCallback* callback, LONG cookie) = 0;
  virtual HRESULT GetUnRecvdRangeArrayAsync(ITaskFileOperatorGetUnRecvdRangeArrayCallback* callback,
                                            LONG cookie) = 0;
  // The list of the last range answer, counted; E_FAIL before the first.
  virtual HRESULT GetUnRecvdRangeList(IUnRecvdRangeInfoList** list) = 0;

 protected:
  ~ITaskFileOperator() = default;
};

// Servers and peers never fail: without an engine task they wait and reach
// the engine once it has one.
struct IVipTaskFileOperator : IUnknown {
  virtual HRESULT AddServerResource(IVipServerInfo** servers, ULONG count, BOOL replace) = 0;
  // A null array removes every server.
  virtual HRESULT RemoveServerResource(IVipServerInfo** servers, ULONG count) = 0;
  virtual HRESULT AddPeerResource(IVipPeerInfo** peers, ULONG count, BOOL replace) = 0;
  // A null array removes every peer.
  virtual HRESULT RemovePeerResource(IVipPeerInfo** peers, ULONG count) = 0;
  virtual HRESULT CreateVipServerInfoSetting(IVipServerInfoSetting** setting) = 0;
  virtual HRESULT CreateVipPeerInfoSetting(IVipPeerInfoSetting** setting) = 0;
  // The four resource statistics are not kept: E_FAIL.
  virtual HRESULT GetResourceDownloadSize(LONG type, ULONGLONG* bytes) = 0;
  virtual HRESULT TrackResourceStatusDetail(LONG type, BOOL on) = 0;
  virtual HRESULT GetResourceCount(LONG type, LONG* count) = 0;
  virtual HRESULT GetResourceStatusDetail(LONG type, LONG index, IResourceStatusDetail** detail) = 0;

 protected:
  ~IVipTaskFileOperator() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskFileOperator>) { return IID_ITaskFileOperator; }
constexpr IID InterfaceIdOf(std::type_identity<IVipTaskFileOperator>) { return IID_IVipTaskFileOperator; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskFileOperatorQueryPlayInfoCallback>) {
  return IID_ITaskFileOperatorQueryPlayInfoCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ITaskFileOperatorQueryIndexInfoCallback>) {
  return IID_ITaskFileOperatorQueryIndexInfoCallback;
}
constexpr IID InterfaceIdOf(std::type_identity<ITaskFileOperatorGetUnRecvdRangeArrayCallback>) {
  return IID_ITaskFileOperatorGetUnRecvdRangeArrayCallback;
}
