#pragma once
// The verifier of a table module: creates the table with its index when
// missing, adds the columns an older table lacks, and rebuilds a table whose
// columns do not match, keeping its rows. Verifying thread only.

#include <string>
#include <utility>
#include <vector>

#include "foundation/storage/ModuleVersionVerifier.h"

namespace QzGlobal {

class CTableVersionVerifier : public CModuleVersionVerifier {
 public:
  CTableVersionVerifier(CModuleVersionVerifierList* list, const ModuleVersionDef* row);

  BOOL CreateIfMissing(BOOL* existed, BOOL* writeRow) override;
  BOOL AddMissingColumns(BOOL* existed, BOOL* writeRow, BOOL* needRecreate) override;
  BOOL Recreate(BOOL needRecreate, BOOL* writeRow) override;

  // The module name, or with the fallback flag the name and its version.
  std::u16string PhysicalName() const;

 private:
  enum class ProbeResult { kMatch, kMismatch, kError };
  using ColumnList = std::vector<std::pair<std::u16string, std::u16string>>;

  ProbeResult Probe(const std::u16string& table, ColumnList* present) const;
  BOOL CreateTable(const std::u16string& table) const;
  // Renames the table aside, creates it anew, copies the shared columns
  // back and drops the old one, all in one savepoint.
  BOOL RebuildKeepingRows(const std::u16string& table) const;
  // TRUE/FALSE for present/absent; -1 when the lookup failed.
  int Exists(const std::u16string& table) const;

  const TableColumnDef* columns_;
};

}  // namespace QzGlobal
