#pragma once
// One entry of the statement table: builds its SQL from the template on
// first use, prepares it, binds a parameter's row, runs it and records the
// outcome in the parameter. Storage worker only (after the manager's Open).

#include <string>
#include <vector>

#include "foundation/storage/StorageStatementDef.h"
#include "foundation/storage/StorageStatementParameter.h"

namespace QzCommon {
class CSqliteStatement;
}

namespace QzGlobal {

class CStorageStatementMgr;

class CStorageStatement {
 public:
  CStorageStatement(CStorageStatementMgr* manager, const StorageStatementDef* definition)
      : manager_(manager), definition_(definition) {}
  CStorageStatement(const CStorageStatement&) = delete;
  CStorageStatement& operator=(const CStorageStatement&) = delete;
  virtual ~CStorageStatement() = default;

  // Binds and runs the statement for `parameter`. A failure to build,
  // prepare or bind returns FALSE and leaves the succeeded flag as it was;
  // otherwise the flag becomes the outcome of the run, which is returned.
  BOOL Execute(CStorageStatementParameter* parameter);

  // Template language: $$ gives '$'; $?N$ marks where text parameter N goes
  // (N read like _wtoi; 0 marks nothing); $:Name$ gives the mapped physical
  // table name or Name; $NAME$ gives a constant (nothing when unknown); a
  // '$' without a closing one is copied with the rest of the text.
  struct SplicePoint {
    size_t offset;
    int32_t key;
  };
  std::u16string ExpandTemplate(const char16_t* text, std::vector<SplicePoint>* splicePoints) const;

  const StorageStatementDef* Definition() const { return definition_; }
  const std::u16string& Sql() const { return sql_; }

 protected:
  // The prepared statements of this entry, in run order (more than one only
  // for an entry whose text holds several statements).
  virtual std::vector<QzCommon::CSqliteStatement*> Prepared() = 0;
  // Prepares `sql_` into fresh statement objects.
  virtual BOOL Prepare() = 0;
  // Runs what Bind prepared; the outcome becomes the succeeded flag.
  virtual BOOL Run(CStorageStatementParameter* parameter) = 0;
  virtual void FinalizeAll() = 0;

  CStorageStatementMgr* manager_;

 private:
  BOOL Bind(CStorageStatementParameter* parameter);
  BOOL BuildSql(const CStorageStatementParameter* parameter);
  static BOOL BindRow(QzCommon::CSqliteStatement& statement, const CStorageValueVector& row);

  const StorageStatementDef* definition_;
  std::u16string sql_;
  std::vector<SplicePoint> splicePoints_;
};

// Whether spliced text that lands in an IN (...) list is a list of literal
// items only: decimal integers or X'..' blob literals, comma-separated.
bool IsLiteralList(std::u16string_view text);

}  // namespace QzGlobal
