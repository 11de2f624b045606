#pragma once

// One map record (IAccelerateTaskMap). The manager changes its server task
// id and user data through the class; clients only read. Owning thread only.

#include <span>
#include <vector>

#include "kernel/vip/IAccelerateTaskMap.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"

class CAccelerateTaskMap : public tessary::platform::ObjectRoot, public IAccelerateTaskMap {
 public:
  using Object = tessary::platform::ComObject<CAccelerateTaskMap>;
  using Ptr = tessary::platform::ComPtr<Object>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new record; its error is the creation's.
  static HRESULT Create(ULONGLONG server_task_id, ULONGLONG local_task_id,
                        ULONGLONG local_sub_file_index, std::vector<BYTE> user_data, Ptr& out);
  // The class behind an interface of ours; null for a foreign object.
  static CAccelerateTaskMap* FromInterface(IAccelerateTaskMap* map);

  HRESULT GetServerTaskId(ULONGLONG* server_task_id) override;
  HRESULT GetLocalTaskInfo(ULONGLONG* local_task_id, ULONGLONG* local_sub_file_index) override;
  HRESULT GetUserDataSize(ULONG* size) override;
  HRESULT GetUserData(BYTE* buffer) override;

  ULONGLONG server_task_id() const { return serverTaskId_; }
  ULONGLONG local_task_id() const { return localTaskId_; }
  ULONGLONG local_sub_file_index() const { return localSubFileIndex_; }
  const std::vector<BYTE>& user_data() const { return userData_; }
  void set_server_task_id(ULONGLONG id) { serverTaskId_ = id; }
  void set_user_data(std::vector<BYTE> data) { userData_ = std::move(data); }

 protected:
  CAccelerateTaskMap() = default;

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  ULONGLONG serverTaskId_ = static_cast<ULONGLONG>(-1);
  ULONGLONG localTaskId_ = static_cast<ULONGLONG>(-1);
  ULONGLONG localSubFileIndex_ = static_cast<ULONGLONG>(-1);
  std::vector<BYTE> userData_;
};
