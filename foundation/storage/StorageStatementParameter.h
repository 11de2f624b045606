#pragma once
// The argument and result object of one storage statement: statement id,
// bound input row, texts spliced for $?N$, and the outcome (succeeded flag,
// changed rows, result rows). Filled on the owning thread before its command
// is posted, written by the storage worker while the command runs, read on
// the owning thread after completion; the command hand-over orders these
// accesses, so nothing here is locked.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/storage/StorageRowSink.h"
#include "foundation/storage/StorageValueVector.h"

namespace QzGlobal {

class CStorageStatementParameter {
 public:
  CStorageStatementParameter() = default;
  explicit CStorageStatementParameter(int32_t statementId) : statementId_(statementId) {}
  CStorageStatementParameter(const CStorageStatementParameter&) = delete;
  CStorageStatementParameter& operator=(const CStorageStatementParameter&) = delete;
  virtual ~CStorageStatementParameter() = default;

  // A null text stores an empty text; a later call replaces the text.
  void SetTextParameter(int32_t key, const char16_t* text);
  void SetTextParameter(int32_t key, const std::u16string& text);
  const char16_t* GetTextParameter(int32_t key) const;

  // Null when `index` is negative or not below the number of rows.
  const CStorageValueVector* GetResultRow(int64_t index) const;
  size_t GetResultRowCount() const { return resultRows_.size(); }
  void AppendResultRow(std::unique_ptr<CStorageValueVector> row) { resultRows_.push_back(std::move(row)); }
  // Hands every result row over, leaving none (a reader that works through
  // them later, in slices).
  std::vector<std::unique_ptr<CStorageValueVector>> TakeResultRows() { return std::exchange(resultRows_, {}); }
  // Drops rows past `count` (a retried read starts where the first began),
  // from the row sink when there is one.
  void TruncateResultRows(size_t count);
  // The rows read so far, into the row list or the sink.
  size_t GetReadRowCount() const { return rowSink_ != nullptr ? rowSink_->Count() : resultRows_.size(); }

  // Where a query's rows go instead of the row list (null: the list); not
  // owned, and must outlive the statement's run.
  void SetRowSink(CStorageRowSink* sink) { rowSink_ = sink; }
  CStorageRowSink* GetRowSink() const { return rowSink_; }

  int32_t GetStatementId() const { return statementId_; }
  void SetStatementId(int32_t id) { statementId_ = id; }
  CStorageValueVector& Values() { return values_; }
  const CStorageValueVector& Values() const { return values_; }

  BOOL IsSucceeded() const { return succeeded_; }
  void SetSucceeded(BOOL succeeded) { succeeded_ = succeeded; }
  uint32_t GetChangedRows() const { return changedRows_; }
  uint32_t* ChangedRowsSlot() { return &changedRows_; }
  int32_t GetResultColumnCount() const { return resultColumnCount_; }
  void SetResultColumnCount(int32_t count) { resultColumnCount_ = count; }

  // A statement run in this one's place when it succeeds but changes no row
  // (an update of a row that is not there becomes its insert); its outcome
  // becomes this parameter's.
  void SetFallback(std::unique_ptr<CStorageStatementParameter> fallback) { fallback_ = std::move(fallback); }
  CStorageStatementParameter* GetFallback() const { return fallback_.get(); }

 private:
  int32_t statementId_ = -1;
  CStorageValueVector values_;
  // Made at the first text: most statements splice none.
  std::unique_ptr<std::map<int32_t, std::u16string>> textParameters_;
  BOOL succeeded_ = FALSE;
  uint32_t changedRows_ = 0;
  std::vector<std::unique_ptr<CStorageValueVector>> resultRows_;
  CStorageRowSink* rowSink_ = nullptr;
  int32_t resultColumnCount_ = 0;
  std::unique_ptr<CStorageStatementParameter> fallback_;
};

}  // namespace QzGlobal
