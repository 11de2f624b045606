#pragma once

// The VIP accelerate task map of one client module (IVipAccelerateTaskMapMgr):
// the records of the current user in two ordered maps, by server task id
// and by local task id, kept in the table of that user and module in the
// task database. Every change is written by a storage command of the
// kernel's command manager; database failures are not reported (the maps
// keep the change). Owning thread only; the commands touch only their own
// copies and the database.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "foundation/event/EventFirerT.h"
#include "foundation/event/VipAccelerateTaskMapMgrEvent.h"
#include "kernel/vip/CAccelerateTaskMap.h"
#include "kernel/vip/IVipAccelerateTaskMapMgr.h"
#include "platform/com/ComObject.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {
class CCommandMgr;
}

class CVipAccelerateTaskMapMgr : public tessary::platform::ObjectRoot,
                                 public IVipAccelerateTaskMapMgr {
 public:
  using Object = tessary::platform::ComObject<CVipAccelerateTaskMapMgr>;
  using RecordList = std::vector<CAccelerateTaskMap::Ptr>;
  using RecordMap = std::map<ULONGLONG, RecordList>;

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // A new manager of `module_name` (user unset, status 0). E_INVALIDARG for
  // a null or out pointer, or a module name that is empty or holds anything
  // but [A-Za-z0-9_]: it becomes part of a table name.
  static HRESULT Create(QzGlobal::CCommandMgr* commands, const WCHAR* module_name,
                        IVipAccelerateTaskMapMgr** out);

  HRESULT SetCurrentUserId(ULONGLONG user_id) override;
  HRESULT GetCurrentUserId(ULONGLONG* user_id) override;
  HRESULT CreateAccelerateTaskMap(ULONGLONG server_task_id, ULONGLONG local_task_id,
                                  ULONGLONG local_sub_file_index, const BYTE* user_data,
                                  ULONG size) override;
  HRESULT LoadAccelerateTaskMapAsync() override;
  HRESULT GetLoadStatus(ULONG* status) override;
  HRESULT GetAllAccelerateLocalTaskId(ULONGLONG* ids, ULONG* count) override;
  HRESULT GetAllAccelerateServerTaskId(ULONGLONG* ids, ULONG* count) override;
  HRESULT GetAccelerateTaskMapByLocalTaskInfo(ULONGLONG local_task_id,
                                              ULONGLONG local_sub_file_index,
                                              IAccelerateTaskMap** maps, ULONG* count) override;
  HRESULT GetAccelerateTaskMapByServerTaskId(ULONGLONG server_task_id, IAccelerateTaskMap** maps,
                                             ULONG* count) override;
  HRESULT SetAccelerateTaskMapUserData(IAccelerateTaskMap* map, const BYTE* data,
                                       ULONG size) override;
  HRESULT SetAccelerateTaskMapServerTaskId(IAccelerateTaskMap* map,
                                           ULONGLONG server_task_id) override;
  HRESULT RemoveAccelerateTaskMapByLocalTaskId(ULONGLONG local_task_id,
                                               ULONGLONG local_sub_file_index,
                                               BOOL every_user) override;
  HRESULT AttachEvent(IUnknown* sink) override;
  HRESULT DetachEvent(IUnknown* sink) override;

  // Delivery of a load started under `user_generation`: taken over only
  // while the current user has not been set since (even back to the same
  // user: changes made in between reached the table after the load read it)
  // and nothing was taken over since.
  void OnLoadCompleted(ULONG user_generation, RecordMap server_map, RecordMap local_map);

 protected:
  CVipAccelerateTaskMapMgr(QzGlobal::CCommandMgr* commands, std::u16string module_name);

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  class EventFirer : public QzGlobal::CEventFirerT<IVipAccelerateTaskMapMgrEvent> {
   public:
    void FireLoaded(IVipAccelerateTaskMapMgr* manager) {
      Fire(&IVipAccelerateTaskMapMgrEvent::OnAccelerateTaskMapLoaded, manager);
    }
  };

  // Keeps `change` for the loaded maps while a load is under way.
  void ReplayAfterLoad(std::function<void()> change);
  void ForEachRecordOf(ULONGLONG local_task_id, ULONGLONG local_sub_file_index,
                       const std::function<void(CAccelerateTaskMap*)>& change);
  void MoveToServerTaskId(CAccelerateTaskMap* record, ULONGLONG server_task_id);
  void AddToMaps(const CAccelerateTaskMap::Ptr& record);
  void RemoveFromMaps(ULONGLONG local_task_id, ULONGLONG local_sub_file_index);
  static HRESULT ListKeys(const RecordMap& map, ULONGLONG* ids, ULONG* count);
  static HRESULT CopyRecords(const RecordList& records, ULONGLONG local_sub_file_index,
                             IAccelerateTaskMap** maps, ULONG* count);

  // Immutable after construction.
  QzGlobal::CCommandMgr* const commands_;
  const std::u16string moduleName_;
  // Owning thread only.
  EventFirer firer_;
  ULONGLONG userId_ = static_cast<ULONGLONG>(-1);
  ULONG userGeneration_ = 0;  // counts the changes of the current user
  ULONG status_ = VIP_MAP_CREATED;
  RecordMap serverMap_;
  RecordMap localMap_;
  // Changes made while a load is under way, replayed on the loaded maps:
  // their commands run after the load's select.
  std::vector<std::function<void()>> changesWhileLoading_;
};
