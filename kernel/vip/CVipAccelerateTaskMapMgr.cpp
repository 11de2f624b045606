/*
 * Keeps the records of the current user in two maps, one by server task id and one by local task
 * id, which share the same record objects, and answers lookups from them. A change goes into the
 * maps at once and is then posted as a command for the table of that user and module. Loading runs
 * through a command too; changes made while it runs are queued and replayed over the loaded maps
 * in OnLoadCompleted, which then fires the event. Switching users empties the maps and raises a
 * generation number, so that a late load is recognised and dropped.
 */
#include "kernel/vip/CVipAccelerateTaskMapMgr.h"

#include <algorithm>
#include <functional>

#include "kernel/vip/VipAccelerateTaskMapCommands.h"
#include "kernel/vip/VipAccelerateTaskMapTable.h"

using tessary::platform::InterfaceEntry;

namespace {

// Null gives an empty vector whatever the size; callers refuse null with a nonzero size
// beforehand.
std::vector<BYTE> CopyBytes(const BYTE* data, ULONG size) {
  return data == nullptr ? std::vector<BYTE>() : std::vector<BYTE>(data, data + size);
}

// Drops `record` from the list under `key`, and the entry when it empties;
// false when the record was not there.
bool DropRecord(CVipAccelerateTaskMapMgr::RecordMap& map, ULONGLONG key,
                const CAccelerateTaskMap* record) {
  auto entry = map.find(key);
  if (entry == map.end()) return false;
  auto& list = entry->second;
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const CAccelerateTaskMap::Ptr& held) { return held.Get() == record; });
  if (found == list.end()) return false;
  list.erase(found);
  // An entry without records has to go, because ListKeys reports each key of the map. `list`
  // refers into the entry and must not be used after this.
  if (list.empty()) map.erase(entry);
  return true;
}

}  // namespace

std::span<const InterfaceEntry> CVipAccelerateTaskMapMgr::InterfaceMap() {
  static constexpr InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CVipAccelerateTaskMapMgr, IVipAccelerateTaskMapMgr>(),
      tessary::platform::ImplementationEntry<CVipAccelerateTaskMapMgr>(),
  };
  return kMap;
}

CVipAccelerateTaskMapMgr::CVipAccelerateTaskMapMgr(QzGlobal::CCommandMgr* commands,
                                                   std::u16string module_name)
    : commands_(commands), moduleName_(std::move(module_name)) {}

HRESULT CVipAccelerateTaskMapMgr::Create(QzGlobal::CCommandMgr* commands, const WCHAR* module_name,
                                         IVipAccelerateTaskMapMgr** out) {
  // The module name is checked once here, since it later goes into the table of each posted
  // command.
  if (out == nullptr || commands == nullptr || module_name == nullptr ||
      !IsAccelerateTaskMapModuleName(module_name)) {
    return E_INVALIDARG;
  }
  *out = nullptr;
  return Object::CreateInterface(IID_IVipAccelerateTaskMapMgr, reinterpret_cast<void**>(out),
                                 commands, std::u16string(module_name));
}

// Setting the same user again keeps the loaded maps and the status. A different one drops
// everything held for the former user, and the new user's records need a load of their own.
HRESULT CVipAccelerateTaskMapMgr::SetCurrentUserId(ULONGLONG user_id) {
  owner_.DCheckCalledOnOwningThread();
  if (user_id == userId_) return S_OK;
  userId_ = user_id;
  // A load started under generation 4 answers with 4 and is ignored once this makes it 5.
  // Comparing user ids would not do: after a switch away and back the id is the same, but the old
  // load is still stale.
  ++userGeneration_;
  serverMap_.clear();
  localMap_.clear();
  // These changes belong to the former user's maps. Their commands were posted with that user's
  // table, so they do not depend on this queue.
  changesWhileLoading_.clear();
  status_ = VIP_MAP_NOT_LOADED;
  return S_OK;
}

HRESULT CVipAccelerateTaskMapMgr::GetCurrentUserId(ULONGLONG* user_id) {
  owner_.DCheckCalledOnOwningThread();
  if (user_id == nullptr) return E_INVALIDARG;
  // An id with all bits set counts as no user.
  if (userId_ == static_cast<ULONGLONG>(-1)) return E_FAIL;
  *user_id = userId_;
  return S_OK;
}

HRESULT CVipAccelerateTaskMapMgr::CreateAccelerateTaskMap(ULONGLONG server_task_id,
                                                          ULONGLONG local_task_id,
                                                          ULONGLONG local_sub_file_index,
                                                          const BYTE* user_data, ULONG size) {
  owner_.DCheckCalledOnOwningThread();
  if (user_data == nullptr && size != 0) return E_INVALIDARG;
  CAccelerateTaskMap::Ptr record;
  HRESULT hr = CAccelerateTaskMap::Create(server_task_id, local_task_id, local_sub_file_index,
                                          CopyBytes(user_data, size), record);
  if (FAILED(hr)) return hr;
  AddToMaps(record);
  // The closure holds a reference to the record, so the same object enters the loaded maps even
  // though the load replaces the ones it is in now.
  ReplayAfterLoad([this, record] { AddToMaps(record); });
  CVipAccelerateTaskMapMgrCreateTaskMapCommand::Post(
      commands_, VipAccelerateTaskMapTable(userId_, moduleName_), local_task_id, server_task_id,
      local_sub_file_index, record->user_data());
  return S_OK;
}

// Starts at most one load at a time: S_FALSE means that one is running or done. The generation
// goes along with the command, so that OnLoadCompleted can tell whom the answer is for.
HRESULT CVipAccelerateTaskMapMgr::LoadAccelerateTaskMapAsync() {
  owner_.DCheckCalledOnOwningThread();
  if (status_ == VIP_MAP_LOADING || status_ == VIP_MAP_LOADED) return S_FALSE;
  status_ = VIP_MAP_LOADING;
  HRESULT hr = CVipAccelerateTaskMapMgrLoadTaskMapCommand::Post(
      commands_, this, VipAccelerateTaskMapTable(userId_, moduleName_), userGeneration_);
  if (FAILED(hr)) {
    status_ = VIP_MAP_NOT_LOADED;  // nothing will deliver; a later call may try again
    changesWhileLoading_.clear();
    return hr;
  }
  // The answer for a load that has started. E_PENDING counts as a failure for FAILED(), so callers
  // have to compare it by value.
  return E_PENDING;
}

HRESULT CVipAccelerateTaskMapMgr::GetLoadStatus(ULONG* status) {
  owner_.DCheckCalledOnOwningThread();
  if (status == nullptr) return E_INVALIDARG;
  *status = status_;
  return S_OK;
}

// Made for two calls: with 3 keys, a count of 0 and null ids sets the count to 3 and answers
// VIP_MAP_ARRAY_TOO_SHORT, and a second call with room for 3 fills the array in ascending order.
// An empty map gives a count of 0 and E_FAIL.
HRESULT CVipAccelerateTaskMapMgr::ListKeys(const RecordMap& map, ULONGLONG* ids, ULONG* count) {
  if (count == nullptr || (*count != 0 && ids == nullptr)) return E_INVALIDARG;
  ULONG keys = static_cast<ULONG>(map.size());
  if (*count < keys) {
    *count = keys;
    return VIP_MAP_ARRAY_TOO_SHORT;
  }
  *count = keys;
  for (const auto& entry : map) *ids++ = entry.first;
  return keys > 0 ? S_OK : E_FAIL;
}

HRESULT CVipAccelerateTaskMapMgr::GetAllAccelerateLocalTaskId(ULONGLONG* ids, ULONG* count) {
  owner_.DCheckCalledOnOwningThread();
  return ListKeys(localMap_, ids, count);
}

HRESULT CVipAccelerateTaskMapMgr::GetAllAccelerateServerTaskId(ULONGLONG* ids, ULONG* count) {
  owner_.DCheckCalledOnOwningThread();
  return ListKeys(serverMap_, ids, count);
}

// Hands out the records of one list, either all of them or, for a given sub file index, the first
// that has it. The count works as in ListKeys, and E_FAIL means that no record was stored.
HRESULT CVipAccelerateTaskMapMgr::CopyRecords(const RecordList& records,
                                              ULONGLONG local_sub_file_index,
                                              IAccelerateTaskMap** maps, ULONG* count) {
  if (count == nullptr || (*count != 0 && maps == nullptr)) return E_INVALIDARG;
  bool one_file = local_sub_file_index != ALL_SUB_FILES;
  // One file needs one slot however many records the task has; for ALL_SUB_FILES a list of 5 needs
  // 5.
  ULONG needed = one_file ? 1 : static_cast<ULONG>(records.size());
  if (*count < needed) {
    *count = needed;
    return VIP_MAP_ARRAY_TOO_SHORT;
  }
  // Looks at all slots the caller offers, not just the ones needed. With a count of 0 the range is
  // empty and `maps` may be null.
  if (std::any_of(maps, maps + *count, [](IAccelerateTaskMap* slot) { return slot != nullptr; })) {
    return E_INVALIDARG;  // an out array must come empty, or references would be lost
  }
  *count = needed;
  ULONG stored = 0;
  for (const auto& record : records) {
    if (stored == needed) break;
    if (one_file && record->local_sub_file_index() != local_sub_file_index) continue;
    maps[stored] = record.Get();
    // Each stored pointer carries its own reference, which the caller has to release.
    maps[stored++]->AddRef();
  }
  return stored > 0 ? S_OK : E_FAIL;
}

HRESULT CVipAccelerateTaskMapMgr::GetAccelerateTaskMapByLocalTaskInfo(
    ULONGLONG local_task_id, ULONGLONG local_sub_file_index, IAccelerateTaskMap** maps,
    ULONG* count) {
  owner_.DCheckCalledOnOwningThread();
  auto entry = localMap_.find(local_task_id);
  // An unknown id goes on as an empty list, so the arguments are still checked and the same error
  // codes come back.
  return CopyRecords(entry == localMap_.end() ? RecordList() : entry->second,
                     local_sub_file_index, maps, count);
}

HRESULT CVipAccelerateTaskMapMgr::GetAccelerateTaskMapByServerTaskId(ULONGLONG server_task_id,
                                                                     IAccelerateTaskMap** maps,
                                                                     ULONG* count) {
  owner_.DCheckCalledOnOwningThread();
  auto entry = serverMap_.find(server_task_id);
  return CopyRecords(entry == serverMap_.end() ? RecordList() : entry->second, ALL_SUB_FILES,
                     maps, count);
}

HRESULT CVipAccelerateTaskMapMgr::SetAccelerateTaskMapUserData(IAccelerateTaskMap* map,
                                                               const BYTE* data, ULONG size) {
  owner_.DCheckCalledOnOwningThread();
  CAccelerateTaskMap* record = CAccelerateTaskMap::FromInterface(map);
  if (record == nullptr || (data == nullptr && size != 0)) return E_INVALIDARG;
  std::vector<BYTE> bytes = CopyBytes(data, size);
  // Equal bytes end the call here, without a command or a queued change.
  if (bytes == record->user_data()) return S_OK;
  record->set_user_data(bytes);
  ULONGLONG local_task_id = record->local_task_id();
  ULONGLONG local_sub_file_index = record->local_sub_file_index();
  // Captures the ids and not the record, because the load brings new record objects and the change
  // must reach those. The closure also copies `bytes` now, before they are moved into the command
  // below.
  ReplayAfterLoad([=, this] {
    ForEachRecordOf(local_task_id, local_sub_file_index,
                    [&](CAccelerateTaskMap* loaded) { loaded->set_user_data(bytes); });
  });
  CVipAccelerateTaskMapMgrSetTaskMapUserDataCommand::Post(
      commands_, VipAccelerateTaskMapTable(userId_, moduleName_), record->local_task_id(),
      record->local_sub_file_index(), std::move(bytes));
  return S_OK;
}

HRESULT CVipAccelerateTaskMapMgr::SetAccelerateTaskMapServerTaskId(IAccelerateTaskMap* map,
                                                                   ULONGLONG server_task_id) {
  owner_.DCheckCalledOnOwningThread();
  CAccelerateTaskMap* record = CAccelerateTaskMap::FromInterface(map);
  if (record == nullptr) return E_INVALIDARG;
  if (record->server_task_id() == server_task_id) return S_OK;
  // Moves the record in the server map before anything is queued or posted, so a lookup by the new
  // id finds it at once.
  MoveToServerTaskId(record, server_task_id);
  ULONGLONG local_task_id = record->local_task_id();
  ULONGLONG local_sub_file_index = record->local_sub_file_index();
  ReplayAfterLoad([=, this] {
    ForEachRecordOf(local_task_id, local_sub_file_index, [&](CAccelerateTaskMap* loaded) {
      MoveToServerTaskId(loaded, server_task_id);
    });
  });
  CVipAccelerateTaskMapMgrSetTaskMapServerTaskIdCommand::Post(
      commands_, VipAccelerateTaskMapTable(userId_, moduleName_), record->local_task_id(),
      record->local_sub_file_index(), server_task_id);
  return S_OK;
}

// Keeps a change only while a load is running. In any other state the maps already hold it and no
// loaded maps are about to replace them. Closures use `this` without a reference, so they must
// stay in this object's own queue.
void CVipAccelerateTaskMapMgr::ReplayAfterLoad(std::function<void()> change) {
  if (status_ == VIP_MAP_LOADING) changesWhileLoading_.push_back(std::move(change));
}

void CVipAccelerateTaskMapMgr::ForEachRecordOf(
    ULONGLONG local_task_id, ULONGLONG local_sub_file_index,
    const std::function<void(CAccelerateTaskMap*)>& change) {
  auto entry = localMap_.find(local_task_id);
  if (entry == localMap_.end()) return;
  // `change` may rearrange the server map, as MoveToServerTaskId does, but must not add to or
  // remove from this local list while the loop runs over it.
  for (const auto& record : entry->second) {
    // The rows the update statement reaches.
    if (local_sub_file_index == ALL_SUB_FILES ||
        record->local_sub_file_index() == local_sub_file_index) {
      change(record.Get());
    }
  }
}

void CVipAccelerateTaskMapMgr::MoveToServerTaskId(CAccelerateTaskMap* record,
                                                  ULONGLONG server_task_id) {
  if (record->server_task_id() == server_task_id) return;
  // Keep the server map keyed by what the record says now; a record the
  // maps no longer hold (removed, or from before a load) stays out of it.
  CAccelerateTaskMap::Ptr held(static_cast<CAccelerateTaskMap::Object*>(record));
  // Has to run before the id changes, since the old id is the key to search under. Moving from 10
  // to 20 takes the record out of the list for 10, sets 20 and appends it to the list for 20;
  // `held` keeps it alive in between.
  bool listed = DropRecord(serverMap_, record->server_task_id(), record);
  record->set_server_task_id(server_task_id);
  if (listed) serverMap_[server_task_id].push_back(held);
}

// Appends without looking for an equal record, so adding the same ids twice leaves two records in
// each list.
void CVipAccelerateTaskMapMgr::AddToMaps(const CAccelerateTaskMap::Ptr& record) {
  serverMap_[record->server_task_id()].push_back(record);
  localMap_[record->local_task_id()].push_back(record);
}

void CVipAccelerateTaskMapMgr::RemoveFromMaps(ULONGLONG local_task_id,
                                              ULONGLONG local_sub_file_index) {
  auto entry = localMap_.find(local_task_id);
  if (entry == localMap_.end()) return;
  RecordList& list = entry->second;
  // Holds references to the records taken out of the local list, so they are still alive when the
  // server map is searched for them.
  RecordList removed;
  if (local_sub_file_index == ALL_SUB_FILES) {
    // Leaves the entry's list empty, which makes the last line of this method erase the entry.
    removed.swap(list);
  } else if (auto found = std::find_if(list.begin(), list.end(),
                                       [&](const CAccelerateTaskMap::Ptr& record) {
                                         return record->local_sub_file_index() ==
                                                local_sub_file_index;
                                       });
             found != list.end()) {
    removed.push_back(*found);
    list.erase(found);
  }
  // The server map holds the same records; it stays consistent at once.
  for (const auto& record : removed) DropRecord(serverMap_, record->server_task_id(), record.Get());
  // Comes last because `list` lives inside the entry.
  if (list.empty()) localMap_.erase(entry);
}

HRESULT CVipAccelerateTaskMapMgr::RemoveAccelerateTaskMapByLocalTaskId(
    ULONGLONG local_task_id, ULONGLONG local_sub_file_index, BOOL every_user) {
  owner_.DCheckCalledOnOwningThread();
  RemoveFromMaps(local_task_id, local_sub_file_index);
  ReplayAfterLoad([=, this] { RemoveFromMaps(local_task_id, local_sub_file_index); });
  // `every_user` travels only with the command; the maps hold just the current user's records, so
  // there is nothing more to remove here.
  CVipAccelerateTaskMapMgrRemoveTaskMapCommand::Post(
      commands_, VipAccelerateTaskMapTable(userId_, moduleName_), local_task_id,
      local_sub_file_index, every_user != FALSE);
  return S_OK;
}

HRESULT CVipAccelerateTaskMapMgr::AttachEvent(IUnknown* sink) {
  owner_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  return firer_.Attach(sink) ? S_OK : E_FAIL;
}

HRESULT CVipAccelerateTaskMapMgr::DetachEvent(IUnknown* sink) {
  owner_.DCheckCalledOnOwningThread();
  if (sink == nullptr) return E_INVALIDARG;
  return firer_.Detach(sink) ? S_OK : E_FAIL;
}

// Takes the result of a load. The loaded maps replace the current ones as a whole, so records a
// client still holds from before are no longer the ones listed.
void CVipAccelerateTaskMapMgr::OnLoadCompleted(ULONG user_generation, RecordMap server_map,
                                               RecordMap local_map) {
  owner_.DCheckCalledOnOwningThread();
  // Drops an answer for a former user, and a second answer once the maps are loaded, which would
  // otherwise overwrite later changes.
  if (user_generation != userGeneration_ || status_ == VIP_MAP_LOADED) return;
  serverMap_ = std::move(server_map);
  localMap_ = std::move(local_map);
  // The load read the table before the changes made meanwhile reached it.
  std::vector<std::function<void()>> changes;
  changes.swap(changesWhileLoading_);
  // Replayed in the order they were made, so a record created during the load exists before a
  // later change looks for it. The closures call the map helpers and not the public methods, so
  // nothing is queued or posted a second time.
  for (const auto& change : changes) change();
  // Set after the replay and before the event, so a sink that asks from its handler sees the
  // loaded status and complete maps.
  status_ = VIP_MAP_LOADED;
  firer_.FireLoaded(this);
}
