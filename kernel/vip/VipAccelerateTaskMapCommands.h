#pragma once

// The storage commands of the VIP accelerate task map. Each copies what it
// needs when it is made, runs its own SQL on the storage worker and reports
// nothing: a failed statement leaves the in-memory maps as they are. None
// merges with another command. Post answers the command manager's result
// (a command no processor takes is deleted, and the answer is E_FAIL).
// Created and posted on the owning thread.

#include <vector>

#include "foundation/command/CommandCreatorT.h"
#include "foundation/storage/StorageSerialCommand.h"
#include "kernel/vip/CVipAccelerateTaskMapStorage.h"
#include "kernel/vip/VipAccelerateTaskMapTable.h"
#include "platform/com/ComPtr.h"

namespace QzGlobal {
class CCommandMgr;
}
class CVipAccelerateTaskMapMgr;
struct IVipAccelerateTaskMapMgr;

inline constexpr GUID VIP_ACCELERATE_TASK_MAP_MGR_CREATE_TASK_MAP_COMMAND_GUID =
    tessary::platform::MakeGuid("{61D6F54E-EE46-4700-8828-F10A5E2F5E3D}");
inline constexpr GUID VIP_ACCELERATE_TASK_MAP_MGR_LOAD_TASK_MAP_COMMAND_GUID =
    tessary::platform::MakeGuid("{F307C715-ECD0-4291-817E-03EF285AF38D}");
inline constexpr GUID VIP_ACCELERATE_TASK_MAP_MGR_REMOVE_TASK_MAP_COMMAND_GUID =
    tessary::platform::MakeGuid("{70C877B4-1EAC-466B-8672-6CF75789EE35}");
inline constexpr GUID VIP_ACCELERATE_TASK_MAP_MGR_SET_TASK_MAP_USER_DATA_COMMAND_GUID =
    tessary::platform::MakeGuid("{6BA747DC-69E4-47EF-879C-44BFB017F758}");
inline constexpr GUID VIP_ACCELERATE_TASK_MAP_MGR_SET_TASK_MAP_SERVER_TASK_ID_COMMAND_GUID =
    tessary::platform::MakeGuid("{6DD732EC-F4CB-4DA4-BD47-28D6CED65638}");

// What the five commands share: the table and a delivery that reports nothing.
template <GUID Guid>
class CVipAccelerateTaskMapCommandT
    : public QzGlobal::CCommandShimT<QzGlobal::CStorageSerialCommand, Guid> {
 public:
  explicit CVipAccelerateTaskMapCommandT(VipAccelerateTaskMapTable table)
      : table_(std::move(table)) {}
  HRESULT OnResult(HRESULT result) override { return result; }

 protected:
  // Storage worker.
  CVipAccelerateTaskMapStorage Storage() const;
  const VipAccelerateTaskMapTable table_;
};

class CVipAccelerateTaskMapMgrCreateTaskMapCommand final
    : public CVipAccelerateTaskMapCommandT<VIP_ACCELERATE_TASK_MAP_MGR_CREATE_TASK_MAP_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CVipAccelerateTaskMapMgrCreateTaskMapCommand> {
 public:
  static HRESULT Post(QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table,
                      ULONGLONG local_task_id, ULONGLONG server_task_id,
                      ULONGLONG local_sub_file_index, std::vector<BYTE> user_data);
  CVipAccelerateTaskMapMgrCreateTaskMapCommand(VipAccelerateTaskMapTable table,
                                               VipAccelerateTaskMapRow row)
      : CVipAccelerateTaskMapCommandT(std::move(table)), row_(std::move(row)) {}
  // A first insert that fails verifies the tables (creating this user's)
  // and inserts once more.
  BOOL Execute() override;

 private:
  const VipAccelerateTaskMapRow row_;
};

class CVipAccelerateTaskMapMgrRemoveTaskMapCommand final
    : public CVipAccelerateTaskMapCommandT<VIP_ACCELERATE_TASK_MAP_MGR_REMOVE_TASK_MAP_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CVipAccelerateTaskMapMgrRemoveTaskMapCommand> {
 public:
  // With `every_user`, the rows go from every user's and every module's
  // table; otherwise from the table of the command's user only, whoever
  // that is (the unset user included).
  static HRESULT Post(QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table,
                      ULONGLONG local_task_id, ULONGLONG local_sub_file_index, bool every_user);
  CVipAccelerateTaskMapMgrRemoveTaskMapCommand(VipAccelerateTaskMapTable table,
                                               ULONGLONG local_task_id,
                                               ULONGLONG local_sub_file_index, bool every_user)
      : CVipAccelerateTaskMapCommandT(std::move(table)),
        localTaskId_(local_task_id),
        localSubFileIndex_(local_sub_file_index),
        everyUser_(every_user) {}
  BOOL Execute() override;

 private:
  const ULONGLONG localTaskId_;
  const ULONGLONG localSubFileIndex_;
  const bool everyUser_;
};

class CVipAccelerateTaskMapMgrSetTaskMapUserDataCommand final
    : public CVipAccelerateTaskMapCommandT<
          VIP_ACCELERATE_TASK_MAP_MGR_SET_TASK_MAP_USER_DATA_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CVipAccelerateTaskMapMgrSetTaskMapUserDataCommand> {
 public:
  static HRESULT Post(QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table,
                      ULONGLONG local_task_id, ULONGLONG local_sub_file_index,
                      std::vector<BYTE> user_data);
  CVipAccelerateTaskMapMgrSetTaskMapUserDataCommand(VipAccelerateTaskMapTable table,
                                                    VipAccelerateTaskMapRow row)
      : CVipAccelerateTaskMapCommandT(std::move(table)), row_(std::move(row)) {}
  BOOL Execute() override;

 private:
  const VipAccelerateTaskMapRow row_;
};

class CVipAccelerateTaskMapMgrSetTaskMapServerTaskIdCommand final
    : public CVipAccelerateTaskMapCommandT<
          VIP_ACCELERATE_TASK_MAP_MGR_SET_TASK_MAP_SERVER_TASK_ID_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CVipAccelerateTaskMapMgrSetTaskMapServerTaskIdCommand> {
 public:
  static HRESULT Post(QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table,
                      ULONGLONG local_task_id, ULONGLONG local_sub_file_index,
                      ULONGLONG server_task_id);
  CVipAccelerateTaskMapMgrSetTaskMapServerTaskIdCommand(VipAccelerateTaskMapTable table,
                                                        VipAccelerateTaskMapRow row)
      : CVipAccelerateTaskMapCommandT(std::move(table)), row_(std::move(row)) {}
  BOOL Execute() override;

 private:
  const VipAccelerateTaskMapRow row_;
};

// Reads the user's table on the storage worker and hands the records to the
// manager at delivery. A select that cannot run verifies the existing tables
// (creating none) and selects once more.
class CVipAccelerateTaskMapMgrLoadTaskMapCommand final
    : public CVipAccelerateTaskMapCommandT<VIP_ACCELERATE_TASK_MAP_MGR_LOAD_TASK_MAP_COMMAND_GUID>,
      public QzGlobal::CCommandCreatorT<CVipAccelerateTaskMapMgrLoadTaskMapCommand> {
 public:
  // `user_generation` tells the manager at delivery whether its user was set since.
  static HRESULT Post(QzGlobal::CCommandMgr* commands, CVipAccelerateTaskMapMgr* manager,
                      VipAccelerateTaskMapTable table, ULONG user_generation);
  CVipAccelerateTaskMapMgrLoadTaskMapCommand(CVipAccelerateTaskMapMgr* manager,
                                             VipAccelerateTaskMapTable table,
                                             ULONG user_generation);
  BOOL Execute() override;
  HRESULT OnResult(HRESULT result) override;

 private:
  // Immutable after construction: keeps the manager alive until delivery.
  const tessary::platform::ComPtr<IVipAccelerateTaskMapMgr> manager_;
  const ULONG userGeneration_;
  // Written on the worker, read at delivery.
  std::vector<VipAccelerateTaskMapRow> rows_;
};
