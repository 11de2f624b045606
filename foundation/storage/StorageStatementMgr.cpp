/*
 * Runs storage statements by id: Open builds a vector of statement objects indexed by row id, and
 * Execute picks the parameter's object there and lets it do the work. Around that run sit two
 * second chances: verification and one retry after a failure, and the parameter's fallback after a
 * success that changed nothing. Until Open has filled the vector, Execute finds no object and
 * answers FALSE.
 */
#include "foundation/storage/StorageStatementMgr.h"

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageManipulation.h"
#include "foundation/storage/StorageQuery.h"
#include "foundation/event/StatisticsMemory.h"
#include "platform/time/TimeFunctions.h"

namespace QzGlobal {

CStorageStatementMgr::CStorageStatementMgr() = default;

CStorageStatementMgr::~CStorageStatementMgr() {
  // release gives up ownership without deleting; otherwise the vector's own destruction would
  // delete the objects.
  if (abandoned_) {
    // The worker let go may still be inside one of them.
    for (auto& statement : statements_) (void)statement.release();
    return;
  }
  Close();
}

void CStorageStatementMgr::Open(sqlite3* db, BOOL ownsConnection, const StorageStatementDef* statements,
                                const StorageConstantDef* constants) {
  db_ = db;
  ownsConnection_ = ownsConnection;
  QzCommon::CSqliteDb(db_).Exec(u"PRAGMA journal_mode = PERSIST");
  for (const StorageStatementDef* row = statements; row != nullptr && row->id >= 0; ++row) {
    std::unique_ptr<CStorageStatement> statement;
    if (row->resultColumns != 0)
      statement = std::make_unique<CStorageQuery>(this, row);
    else
      statement = std::make_unique<CStorageManipulation>(this, row);
    size_t index = static_cast<size_t>(row->id);
    // Ids may have gaps: rows 0 and 2 give three slots with slot 1 empty, which Execute rejects. A
    // repeated id replaces the earlier object.
    if (statements_.size() <= index) statements_.resize(index + 1);
    statements_[index] = std::move(statement);
  }
  constants_ = constants;
}

BOOL CStorageStatementMgr::Execute(CStorageStatementParameter* parameter) {
  int32_t id = parameter != nullptr ? parameter->GetStatementId() : -1;
  if (id < 0 || static_cast<size_t>(id) >= statements_.size() || !statements_[id]) return FALSE;
  CStorageStatement& statement = *statements_[id];
  size_t rowsBefore = parameter->GetReadRowCount();
  BOOL ok = statement.Execute(parameter);
  // VerifyTablesOnce moves the state off kNotVerified whatever its result, so later failures are
  // not retried. If the parameter held 5 rows and the first try added 3, truncation goes from 8
  // back to 5, so the retry duplicates none.
  if (!ok && GetVerificationState() == kNotVerified) {
    VerifyTablesOnce();
    parameter->TruncateResultRows(rowsBefore);
    ok = statement.Execute(parameter);
  }
  CStorageStatementParameter* fallback = parameter->GetFallback();
  // An update that changes 0 rows and whose fallback insert changes 1 leaves this parameter
  // reporting 1. The recursive call also honours a fallback of the fallback.
  if (ok && fallback != nullptr && parameter->GetChangedRows() == 0) {
    ok = Execute(fallback);
    parameter->SetSucceeded(ok);
    *parameter->ChangedRowsSlot() = fallback->GetChangedRows();
  }
  return ok;
}

BOOL CStorageStatementMgr::VerifyTablesOnce() {
  verificationState_ = VerifyTables() ? kVerified : kVerificationFailed;
  return TRUE;
}

DWORD CStorageStatementMgr::NewTransactionId() {
  DWORD handle = 0;
  return transactionIds_.Allocate(&handle, 0) == 0 ? handle : 0;
}

BOOL CStorageStatementMgr::FreeTransactionId(DWORD id) {
  if (id == 0) return FALSE;
  return transactionIds_.Free(id) == 0 ? TRUE : FALSE;
}

const char16_t* CStorageStatementMgr::LookupTableName(const char16_t* logical) const {
  // The returned pointer belongs to the map entry, so it must not be kept across a SetTableName
  // for the same name.
  auto found = tableNames_.find(logical != nullptr ? logical : u"");
  return found != tableNames_.end() ? found->second.c_str() : nullptr;
}

BOOL CStorageStatementMgr::SetTableName(const char16_t* logical, const char16_t* physical) {
  if (logical == nullptr || physical == nullptr || !QzCommon::IsPlainIdentifier(logical) ||
      !QzCommon::IsPlainIdentifier(physical))
    return FALSE;
  tableNames_[logical] = physical;
  return TRUE;
}

const StorageConstantDef* CStorageStatementMgr::FindConstant(std::u16string_view name) const {
  for (const StorageConstantDef* row = constants_; row != nullptr && row->name != nullptr; ++row)
    if (name == row->name) return row;
  return nullptr;
}

void CStorageStatementMgr::Close() {
  if (abandoned_) return;
  constants_ = nullptr;
  // Statement objects go first: Close below would finalize their handles
  // under them.
  for (auto& statement : statements_) statement.reset();
  statements_.clear();
  if (ownsConnection_ && db_ != nullptr) QzCommon::CSqliteDb(db_).Close();
  // A null connection makes a second Close, such as the destructor's after an explicit one,
  // harmless.
  db_ = nullptr;
}

uint64_t CStorageStatementMgr::ReadTimestamp() const { return ReadTimeStampCounter(); }

void CStorageStatementMgr::RecordExecution(int32_t id, uint64_t ticks) { RecordStatementTiming(id, ticks); }

}  // namespace QzGlobal
