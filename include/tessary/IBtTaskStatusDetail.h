#pragma once

// The status view of a BitTorrent task: the common status detail and the
// task's resource and peer figures. Declaration order is slot order; null
// out pointers give E_INVALIDARG.
//
// Threads: owning thread only.

#include "tessary/ITaskStatusDetail.h"

inline constexpr IID IID_IBtTaskStatusDetail = tessary::platform::MakeGuid("{60C9E6D1-074A-4D4D-B507-52BC8F0821F0}");

struct IBtTaskStatusDetail : ITaskStatusDetail {
  // The engine's figures of its last poll: resources (peers and servers)
  // in use and known, peers connected (seeds among them) and known, and the
  // swarm's health grade.
  virtual HRESULT GetUsingResourceCount(ULONG* count) = 0;
  virtual HRESULT GetTotalResourceCount(ULONG* count) = 0;
  virtual HRESULT GetConnectedSeedPeerCount(ULONG* count) = 0;
  virtual HRESULT GetConnectedBtPeerCount(ULONG* count) = 0;
  virtual HRESULT GetTotalBtPeerCount(ULONG* count) = 0;
  virtual HRESULT GetHealthyGrade(ULONG* grade) = 0;
  // Positions of the files transferred through P2sp now, freed with
  // FreeP2spTransferingFileArray.
  virtual HRESULT GetP2spTransferingFile(ULONG** positions, ULONG* count) = 0;
  virtual HRESULT FreeP2spTransferingFileArray(ULONG* positions) = 0;

 protected:
  ~IBtTaskStatusDetail() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IBtTaskStatusDetail>) { return IID_IBtTaskStatusDetail; }
