#pragma once

// The SQL of the VIP accelerate task map over the task database: the
// per-user, per-module tables, their verification as modules of version 1,
// and the row statements. The statements are built here, not taken from the
// statement table; table names always go in quoted. Storage worker only.

#include <string>
#include <vector>

#include "kernel/vip/VipAccelerateTaskMapTable.h"
#include "tessary/WinTypes.h"

struct sqlite3;

struct VipAccelerateTaskMapRow {
  ULONGLONG local_task_id = 0;
  ULONGLONG server_task_id = 0;
  ULONGLONG local_sub_file_index = 0;
  std::vector<BYTE> user_data;
};

class CVipAccelerateTaskMapStorage {
 public:
  explicit CVipAccelerateTaskMapStorage(sqlite3* db) : db_(db) {}

  // ListAccelerateTaskMapTables: every table whose name starts "AccelerateTaskMap".
  std::vector<std::u16string> ListTables() const;

  // VerifyAccelerateTaskMapTables: every listed table, and the table of
  // `user_id` unless it is -1, verified (created, missing columns added) in
  // the savepoint "TransactionVerifyAccelerateTaskMapTable".
  bool VerifyTables(ULONGLONG user_id, const std::u16string& module) const;

  // Each answers whether the statement ran to its end.
  bool Insert(const std::u16string& table, const VipAccelerateTaskMapRow& row) const;
  bool Select(const std::u16string& table, std::vector<VipAccelerateTaskMapRow>& rows) const;
  // Rows of the local task, of one sub-file unless the index is ALL_SUB_FILES.
  bool Delete(const std::u16string& table, ULONGLONG local_task_id,
              ULONGLONG local_sub_file_index) const;
  bool UpdateUserData(const std::u16string& table, ULONGLONG local_task_id,
                      ULONGLONG local_sub_file_index, const std::vector<BYTE>& user_data) const;
  bool UpdateServerTaskId(const std::u16string& table, ULONGLONG local_task_id,
                          ULONGLONG local_sub_file_index, ULONGLONG server_task_id) const;

 private:
  // Runs "<head> WHERE LocalTaskId=?N [AND LocalSubFileIndex=?N+1]" after
  // `bind_value` has bound ?1 (when the statement has a value to set).
  template <class BindValue>
  bool RunForLocalTask(const std::u16string& head, int first_key, ULONGLONG local_task_id,
                       ULONGLONG local_sub_file_index, BindValue bind_value) const;

  sqlite3* const db_;  // the storage worker's connection, not owned
};
