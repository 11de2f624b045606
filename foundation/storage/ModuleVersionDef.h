#pragma once
// Rows of a module table (one schema unit each, in verification order) and
// of the column tables of table modules. Immutable data: any thread.

#include <cstdint>

#include "tessary/WinTypes.h"

namespace QzGlobal {

class CModuleVersionVerifier;
class CModuleVersionVerifierList;
struct ModuleVersionDef;

struct TableColumnDef {
  const char16_t* name;  // null ends the table
  const char16_t* type;
  int32_t primaryKey;
  int32_t index;
};

using VerifierCreator = HRESULT (*)(const ModuleVersionDef* row, CModuleVersionVerifierList* list,
                                    CModuleVersionVerifier** verifier);

struct VerifierFactoryDef {
  VerifierCreator creator;
  const TableColumnDef* columns;  // null for a module without a table
};

// Module flags.
inline constexpr uint32_t MODULE_ROW_NOT_LOADED = 1;
inline constexpr uint32_t MODULE_ROW_NEVER_WRITTEN = 2;
inline constexpr uint32_t MODULE_ROW_REMOVED = 4;

struct ModuleVersionDef {
  const char16_t* name;  // null ends the table
  int32_t version;
  int32_t compatibleVersion;
  uint32_t flags;
  const VerifierFactoryDef* factory;
};

}  // namespace QzGlobal
