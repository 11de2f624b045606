#pragma once

// The COM interfaces of an Emule task's main object and of its status view.
// IEmuleTask begins with the ITask slots, IEmuleTaskStatusDetail with the
// ITaskStatusDetail ones; declaration order is slot order. Methods named
// Is... answer S_OK for true and S_FALSE for false; null out pointers give
// E_INVALIDARG, and BSTR and object outputs must point to null on entry.
//
// Threads: owning thread only.

#include "tessary/ITask.h"
#include "tessary/ITaskStatusDetail.h"
#include "tessary/ITaskMgr.h"
#include "tessary/Bstr.h"

struct IEd2kUrlInfo;

struct IEmuleTask : ITask {
  // The link as the creator gave it (a private link stays wrapped).
  virtual HRESULT GetEd2kUrl(BSTR* link) = 0;
  // The stored link parsed by the Emule download helper.
  virtual HRESULT GetEd2kUrlInfo(IEd2kUrlInfo** info) = 0;
  virtual HRESULT GetReferenceUrl(BSTR* url) = 0;
  // 20 bytes; KRN_E_HASH_NOT_READY while the hash is unknown.
  virtual HRESULT GetCid(BYTE* cid) = 0;
  virtual HRESULT GetGcid(BYTE* gcid) = 0;

 protected:
  ~IEmuleTask() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleTask>) { return IID_IEmuleTask; }

inline constexpr IID IID_IEmuleTaskStatusDetail =
    tessary::platform::MakeGuid("{C9190996-A9B3-484B-9EE6-9BC05820362D}");

struct IEmuleTaskStatusDetail : ITaskStatusDetail {
  virtual HRESULT GetTotalPeerCount(ULONG* count) = 0;
  virtual HRESULT GetConnectedPeerCount(ULONG* count) = 0;
  virtual HRESULT GetConnectedSeedPeerCount(ULONG* count) = 0;
  virtual HRESULT GetTransferingPeerCount(ULONG* count) = 0;
  virtual HRESULT GetP2spDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT IsCidReceived() = 0;
  virtual HRESULT IsGcidReceived() = 0;

 protected:
  ~IEmuleTaskStatusDetail() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IEmuleTaskStatusDetail>) { return IID_IEmuleTaskStatusDetail; }
