/*
 * Splits an entry's SQL text into one prepared statement per part and runs the parts as a unit.
 * Prepare fills parts_, Prepared hands them out for binding, and Run steps them in the same order.
 */
#include "foundation/storage/StorageManipulation.h"

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageStatementMgr.h"

namespace QzGlobal {

namespace {
bool IsBlankOrSemicolons(const char16_t* text) {
  for (; text != nullptr && *text != u'\0'; ++text)
    if (*text != u' ' && *text != u';' && *text != u'\t' && *text != u'\r' && *text != u'\n') return false;
  return true;
}
}  // namespace

std::vector<QzCommon::CSqliteStatement*> CStorageManipulation::Prepared() {
  std::vector<QzCommon::CSqliteStatement*> prepared;
  for (auto& part : parts_) prepared.push_back(part.get());
  return prepared;
}

BOOL CStorageManipulation::Prepare() {
  QzCommon::CSqliteDb db(manager_->GetConnection());
  parts_.clear();
  const char16_t* next = Sql().c_str();
  do {
    auto part = std::make_unique<QzCommon::CSqliteBindingManipulation>();
    if (!db.Prepare(next, *part, &next)) {
      // The parts prepared so far must go: a list that is not empty passes for a prepared entry,
      // and the next bind would skip preparing the rest.
      parts_.clear();
      return FALSE;
    }
    parts_.push_back(std::move(part));
  } while (!IsBlankOrSemicolons(next));
  return TRUE;
}

BOOL CStorageManipulation::Run(CStorageStatementParameter* parameter) {
  if (manager_->AreWritesRefused()) return FALSE;
  // A lone statement has no other part to be undone with, so it runs without a savepoint.
  if (parts_.size() == 1) return parts_[0]->Step(parameter->ChangedRowsSlot());
  QzCommon::CSqliteDb db(manager_->GetConnection());
  if (!db.Savepoint(0)) return FALSE;
  uint32_t total = 0;
  for (auto& part : parts_) {
    uint32_t changes = 0;
    if (!part->Step(&changes)) {
      db.RollbackTo(0);
      return FALSE;
    }
    total += changes;
  }
  *parameter->ChangedRowsSlot() = total;
  return db.Release(0);
}

}  // namespace QzGlobal
