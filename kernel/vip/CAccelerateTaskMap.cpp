/*
 * Holds one record that ties a server task id to a local task, a sub file index and a block of
 * user bytes. Create fills the fields after the object is made, and the interface getters copy
 * them out on the owning thread, refusing null outs with E_INVALIDARG.
 */
#include "kernel/vip/CAccelerateTaskMap.h"

#include <algorithm>

using tessary::platform::InterfaceEntry;

std::span<const InterfaceEntry> CAccelerateTaskMap::InterfaceMap() {
  static constexpr InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CAccelerateTaskMap, IAccelerateTaskMap>(),
      tessary::platform::ImplementationEntry<CAccelerateTaskMap>(),
  };
  return kMap;
}

HRESULT CAccelerateTaskMap::Create(ULONGLONG server_task_id, ULONGLONG local_task_id,
                                   ULONGLONG local_sub_file_index, std::vector<BYTE> user_data,
                                   Ptr& out) {
  HRESULT hr = Object::Create(out);
  if (FAILED(hr)) return hr;
  out->serverTaskId_ = server_task_id;
  out->localTaskId_ = local_task_id;
  out->localSubFileIndex_ = local_sub_file_index;
  out->userData_ = std::move(user_data);
  return S_OK;
}

// Asks with IID_NULL for the class pointer behind the interface; a null map or a failed query
// gives null, which callers must test for.
CAccelerateTaskMap* CAccelerateTaskMap::FromInterface(IAccelerateTaskMap* map) {
  void* implementation = nullptr;
  if (map == nullptr || FAILED(map->QueryInterface(IID_NULL, &implementation))) return nullptr;
  return static_cast<CAccelerateTaskMap*>(implementation);
}

HRESULT CAccelerateTaskMap::GetServerTaskId(ULONGLONG* server_task_id) {
  owner_.DCheckCalledOnOwningThread();
  if (server_task_id == nullptr) return E_INVALIDARG;
  *server_task_id = serverTaskId_;
  return S_OK;
}

HRESULT CAccelerateTaskMap::GetLocalTaskInfo(ULONGLONG* local_task_id,
                                             ULONGLONG* local_sub_file_index) {
  owner_.DCheckCalledOnOwningThread();
  // Both pointers are tested before either is written, so a refused call changes neither.
  if (local_task_id == nullptr || local_sub_file_index == nullptr) return E_INVALIDARG;
  *local_task_id = localTaskId_;
  *local_sub_file_index = localSubFileIndex_;
  return S_OK;
}

HRESULT CAccelerateTaskMap::GetUserDataSize(ULONG* size) {
  owner_.DCheckCalledOnOwningThread();
  if (size == nullptr) return E_INVALIDARG;
  *size = static_cast<ULONG>(userData_.size());
  return S_OK;
}

// Takes no length: the buffer must have room for the number of bytes GetUserDataSize reports. With
// no user data nothing is written, but a null buffer is still refused.
HRESULT CAccelerateTaskMap::GetUserData(BYTE* buffer) {
  owner_.DCheckCalledOnOwningThread();
  if (buffer == nullptr) return E_INVALIDARG;
  std::copy(userData_.begin(), userData_.end(), buffer);
  return S_OK;
}
