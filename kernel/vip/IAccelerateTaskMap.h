#pragma once

// One record of the VIP accelerate task map: which accelerate (server-side)
// task serves which local task, or which file of it, with the caller's
// opaque data. Owning thread only.

#include "tessary/Unknown.h"

inline constexpr IID IID_IAccelerateTaskMap =
    tessary::platform::MakeGuid("{E49E21F3-E6D5-4A27-B282-6C376AFCB90D}");

// The local sub-file index that stands for every file of the local task.
inline constexpr ULONGLONG ALL_SUB_FILES = static_cast<ULONGLONG>(-2);

struct IAccelerateTaskMap : IUnknown {
  virtual HRESULT GetServerTaskId(ULONGLONG* server_task_id) = 0;
  virtual HRESULT GetLocalTaskInfo(ULONGLONG* local_task_id, ULONGLONG* local_sub_file_index) = 0;
  virtual HRESULT GetUserDataSize(ULONG* size) = 0;
  // Copies all the bytes; the caller sizes the buffer with GetUserDataSize.
  virtual HRESULT GetUserData(BYTE* buffer) = 0;

 protected:
  ~IAccelerateTaskMap() = default;
};

constexpr IID InterfaceIdOf(std::type_identity<IAccelerateTaskMap>) { return IID_IAccelerateTaskMap; }
