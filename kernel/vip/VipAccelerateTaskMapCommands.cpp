/*
 * Carries the manager's changes and loads to the task database. Post packs the arguments into a
 * command on the owning thread, Execute runs the SQL on the storage worker, and for a load
 * OnResult then builds the records and hands them to the manager. Creating and loading verify the
 * tables and try a second time when the first statement fails; removing and updating run once.
 * Execute answers TRUE whatever the SQL did, so database failures end there.
 */
#include "kernel/vip/VipAccelerateTaskMapCommands.h"

#include "foundation/command/CommandMgr.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "kernel/vip/CVipAccelerateTaskMapMgr.h"

namespace {

// A command no processor takes goes with the handle here.
HRESULT PostCommand(QzGlobal::CCommandMgr* commands, std::unique_ptr<QzGlobal::CCommand> command) {
  if (command == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = commands->ExecuteCommand(std::move(command));
  // S_FALSE counts as success for SUCCEEDED(), so it is turned into a failure code that callers
  // testing with FAILED() will notice.
  return hr == S_FALSE ? E_FAIL : hr;
}

// The local id comes before the server id, as in the row's fields. All three numbers have the same
// type, so a swapped call would still compile.
VipAccelerateTaskMapRow MakeRow(ULONGLONG local_task_id, ULONGLONG server_task_id,
                                ULONGLONG local_sub_file_index, std::vector<BYTE> user_data) {
  return {local_task_id, server_task_id, local_sub_file_index, std::move(user_data)};
}

}  // namespace

// Defined in this source file, so only the commands implemented here can use it. The storage
// object just wraps the worker's connection and is made anew in each Execute.
template <GUID Guid>
CVipAccelerateTaskMapStorage CVipAccelerateTaskMapCommandT<Guid>::Storage() const {
  return CVipAccelerateTaskMapStorage(this->GetStatementMgr()->GetConnection());
}

HRESULT CVipAccelerateTaskMapMgrCreateTaskMapCommand::Post(
    QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table, ULONGLONG local_task_id,
    ULONGLONG server_task_id, ULONGLONG local_sub_file_index, std::vector<BYTE> user_data) {
  return PostCommand(commands, Create(std::move(table),
                                      MakeRow(local_task_id, server_task_id, local_sub_file_index,
                                              std::move(user_data))));
}

// A user's table is made on demand: the insert into a missing table fails, verification creates
// the table, and the second insert fills it. A failed single-row insert leaves no row behind, so
// the retry adds no duplicate. The second insert is tried whatever verification answered.
BOOL CVipAccelerateTaskMapMgrCreateTaskMapCommand::Execute() {
  CVipAccelerateTaskMapStorage storage = Storage();
  if (!storage.Insert(table_.Name(), row_)) {
    storage.VerifyTables(table_.user_id, table_.module);
    storage.Insert(table_.Name(), row_);
  }
  return TRUE;
}

HRESULT CVipAccelerateTaskMapMgrRemoveTaskMapCommand::Post(QzGlobal::CCommandMgr* commands,
                                                           VipAccelerateTaskMapTable table,
                                                           ULONGLONG local_task_id,
                                                           ULONGLONG local_sub_file_index,
                                                           bool every_user) {
  return PostCommand(commands,
                     Create(std::move(table), local_task_id, local_sub_file_index, every_user));
}

BOOL CVipAccelerateTaskMapMgrRemoveTaskMapCommand::Execute() {
  CVipAccelerateTaskMapStorage storage = Storage();
  if (!everyUser_) {
    storage.Delete(table_.Name(), localTaskId_, localSubFileIndex_);
    return TRUE;
  }
  // The tables are looked up when the command runs, not when it is posted, so those created by
  // earlier commands are included. The list is complete before the first delete, and a delete that
  // fails does not stop the others.
  for (const std::u16string& name : storage.ListTables()) {
    storage.Delete(name, localTaskId_, localSubFileIndex_);
  }
  return TRUE;
}

HRESULT CVipAccelerateTaskMapMgrSetTaskMapUserDataCommand::Post(
    QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table, ULONGLONG local_task_id,
    ULONGLONG local_sub_file_index, std::vector<BYTE> user_data) {
  // The 0 only fills the server id field; UpdateUserData is not given it, so the stored server id
  // stays as it is.
  return PostCommand(commands, Create(std::move(table),
                                      MakeRow(local_task_id, 0, local_sub_file_index,
                                              std::move(user_data))));
}

// There is no second attempt after a failure: a missing table would have no row to update.
BOOL CVipAccelerateTaskMapMgrSetTaskMapUserDataCommand::Execute() {
  Storage().UpdateUserData(table_.Name(), row_.local_task_id, row_.local_sub_file_index,
                           row_.user_data);
  return TRUE;
}

HRESULT CVipAccelerateTaskMapMgrSetTaskMapServerTaskIdCommand::Post(
    QzGlobal::CCommandMgr* commands, VipAccelerateTaskMapTable table, ULONGLONG local_task_id,
    ULONGLONG local_sub_file_index, ULONGLONG server_task_id) {
  // The empty user data is likewise filler and never reaches the table; only the server id is
  // written.
  return PostCommand(commands, Create(std::move(table),
                                      MakeRow(local_task_id, server_task_id, local_sub_file_index,
                                              {})));
}

BOOL CVipAccelerateTaskMapMgrSetTaskMapServerTaskIdCommand::Execute() {
  Storage().UpdateServerTaskId(table_.Name(), row_.local_task_id, row_.local_sub_file_index,
                               row_.server_task_id);
  return TRUE;
}

HRESULT CVipAccelerateTaskMapMgrLoadTaskMapCommand::Post(QzGlobal::CCommandMgr* commands,
                                                         CVipAccelerateTaskMapMgr* manager,
                                                         VipAccelerateTaskMapTable table,
                                                         ULONG user_generation) {
  return PostCommand(commands, Create(manager, std::move(table), user_generation));
}

CVipAccelerateTaskMapMgrLoadTaskMapCommand::CVipAccelerateTaskMapMgrLoadTaskMapCommand(
    CVipAccelerateTaskMapMgr* manager, VipAccelerateTaskMapTable table, ULONG user_generation)
    : CVipAccelerateTaskMapCommandT(std::move(table)),
      manager_(manager),
      userGeneration_(user_generation) {}

BOOL CVipAccelerateTaskMapMgrLoadTaskMapCommand::Execute() {
  CVipAccelerateTaskMapStorage storage = Storage();
  // If the user has no table, both selects fail and `rows_` stays empty, so the load delivers
  // empty maps. The second select helps when an existing table lacked a column that verification
  // has added.
  if (!storage.Select(table_.Name(), rows_)) {
    // Only tables that exist are verified; none is created for a load.
    storage.VerifyTables(static_cast<ULONGLONG>(-1), table_.module);
    storage.Select(table_.Name(), rows_);
  }
  return TRUE;
}

// Builds both maps from the same records, so one row is reachable by either id. Rows sharing an id
// collect in one list: local task 5 with sub-files 0 and 1, both on server task 9, gives one key
// in each map with two records under it.
HRESULT CVipAccelerateTaskMapMgrLoadTaskMapCommand::OnResult(HRESULT result) {
  CVipAccelerateTaskMapMgr::RecordMap server_map, local_map;
  for (VipAccelerateTaskMapRow& row : rows_) {
    CAccelerateTaskMap::Ptr record;
    // Create takes the server id first, the reverse of the row's order. A row whose record cannot
    // be made is left out of both maps, and the rest still load.
    if (FAILED(CAccelerateTaskMap::Create(row.server_task_id, row.local_task_id,
                                          row.local_sub_file_index, std::move(row.user_data),
                                          record))) {
      continue;
    }
    server_map[row.server_task_id].push_back(record);
    local_map[row.local_task_id].push_back(record);
  }
  // OnLoadCompleted is not part of the interface, hence the cast; it holds because the constructor
  // accepts only this class. `result` is passed on without being tested, and the generation lets
  // the manager refuse a delivery that is out of date.
  static_cast<CVipAccelerateTaskMapMgr*>(manager_.Get())
      ->OnLoadCompleted(userGeneration_, std::move(server_map), std::move(local_map));
  return result;
}
