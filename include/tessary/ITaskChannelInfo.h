#pragma once

// A task's per-channel view: the bytes and speed of each of its seven
// channels, the server and peer counters, its block list and the channel
// details a client tracks. Unless noted, a null out pointer gives E_POINTER.
// Declaration order is slot order (0-2 are IUnknown).
//
// Threads: owning thread only.

#include "tessary/Unknown.h"

struct ITask;

inline constexpr IID IID_ITaskChannelInfo = tessary::platform::MakeGuid("{F13A37A9-5613-4391-948C-EC2AF040F65C}");
inline constexpr IID IID_ITaskChannelDetail = tessary::platform::MakeGuid("{A44D5E82-7F14-4B42-AB78-1A4706BB0BCA}");

// One tracked resource type. Null out pointers give E_INVALIDARG.
struct ITaskChannelDetail : IUnknown {
  virtual HRESULT GetResourceType(ULONG* type) = 0;
  // 0 while no size was ever set.
  virtual HRESULT GetDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetDownloadSpeed(ULONG* bytesPerSecond) = 0;

 protected:
  ~ITaskChannelDetail() = default;
};

struct ITaskChannelInfo : IUnknown {
  // E_POINTER also for a filled *task; S_OK with null once the task is gone.
  virtual HRESULT GetTask(ITask** task) = 0;
  // E_INVALIDARG for a null pointer.
  virtual HRESULT GetBlockCount(ULONG* count) = 0;
  // E_INVALIDARG for a null pointer; GEN_E_NOT_FOUND past the last block.
  virtual HRESULT GetBlockItem(ULONG index, ULONGLONG* begin, ULONGLONG* end, ULONG* channel) = 0;
  // The two channels that also carry the bytes no channel accounts for;
  // KRN_E_OBJECT_DETACHED once the task is gone.
  virtual HRESULT GetOriginChannelDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetCommonP2pChannelDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetCommonP2sChannelDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetOfflineChannelDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetVipChannelDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetInnerNatChannelDownloadSize(ULONGLONG* bytes) = 0;
  virtual HRESULT GetCommonP2sChannelServerInfo(ULONG* first, ULONG* second) = 0;
  virtual HRESULT GetCommonP2pChannelPeerInfo(ULONG* first, ULONG* second, ULONG* third, ULONG* fourth,
                                              ULONG* fifth) = 0;
  virtual HRESULT GetOriginChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetCommonP2pChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetCommonP2sChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetOfflineChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetVipChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetInnerNatChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetFreeDcdnChannelDownloadSpeed(ULONG* bytesPerSecond) = 0;
  virtual HRESULT GetFreeDcdnChannelDownloadSize(ULONGLONG* bytes) = 0;
  // E_INVALIDARG for a null or filled out pointer; the one detail of that
  // resource type, made on first request.
  virtual HRESULT TrackChannel(ULONG resourceType, ITaskChannelDetail** detail) = 0;

 protected:
  ~ITaskChannelInfo() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<ITaskChannelInfo>) { return IID_ITaskChannelInfo; }
constexpr IID InterfaceIdOf(std::type_identity<ITaskChannelDetail>) { return IID_ITaskChannelDetail; }
