#pragma once

// The VIP accelerate task map of one user and one client module, kept in the
// task database and loaded into memory on request. Owning thread only.
//
// The listing and lookup slots answer 8 (a plain number, not an HRESULT, so
// SUCCEEDED() is true for it) when the array is too short; *count then holds
// the length needed. Check for 8 before reading the array.

#include "kernel/vip/IAccelerateTaskMap.h"
#include "tessary/Unknown.h"

inline constexpr IID IID_IVipAccelerateTaskMapMgr =
    tessary::platform::MakeGuid("{C4EC6A2C-C6AE-4894-9169-DA01E780A889}");

// The answer for an array that is too short.
inline constexpr HRESULT VIP_MAP_ARRAY_TOO_SHORT = 8;

// Load status.
inline constexpr ULONG VIP_MAP_CREATED = 0;
inline constexpr ULONG VIP_MAP_NOT_LOADED = 1;
inline constexpr ULONG VIP_MAP_LOADING = 2;
inline constexpr ULONG VIP_MAP_LOADED = 3;

struct IVipAccelerateTaskMapMgr : IUnknown {
  virtual HRESULT SetCurrentUserId(ULONGLONG user_id) = 0;
  virtual HRESULT GetCurrentUserId(ULONGLONG* user_id) = 0;
  virtual HRESULT CreateAccelerateTaskMap(ULONGLONG server_task_id, ULONGLONG local_task_id,
                                          ULONGLONG local_sub_file_index, const BYTE* user_data,
                                          ULONG size) = 0;
  virtual HRESULT LoadAccelerateTaskMapAsync() = 0;
  virtual HRESULT GetLoadStatus(ULONG* status) = 0;
  virtual HRESULT GetAllAccelerateLocalTaskId(ULONGLONG* ids, ULONG* count) = 0;
  virtual HRESULT GetAllAccelerateServerTaskId(ULONGLONG* ids, ULONG* count) = 0;
  virtual HRESULT GetAccelerateTaskMapByLocalTaskInfo(ULONGLONG local_task_id,
                                                      ULONGLONG local_sub_file_index,
                                                      IAccelerateTaskMap** maps, ULONG* count) = 0;
  virtual HRESULT GetAccelerateTaskMapByServerTaskId(ULONGLONG server_task_id,
                                                     IAccelerateTaskMap** maps, ULONG* count) = 0;
  virtual HRESULT SetAccelerateTaskMapUserData(IAccelerateTaskMap* map, const BYTE* data,
                                               ULONG size) = 0;
  virtual HRESULT SetAccelerateTaskMapServerTaskId(IAccelerateTaskMap* map,
                                                   ULONGLONG server_task_id) = 0;
  virtual HRESULT RemoveAccelerateTaskMapByLocalTaskId(ULONGLONG local_task_id,
                                                       ULONGLONG local_sub_file_index,
                                                       BOOL every_user) = 0;
  virtual HRESULT AttachEvent(IUnknown* sink) = 0;
  virtual HRESULT DetachEvent(IUnknown* sink) = 0;

 protected:
  ~IVipAccelerateTaskMapMgr() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IVipAccelerateTaskMapMgr>) {
  return IID_IVipAccelerateTaskMapMgr;
}
