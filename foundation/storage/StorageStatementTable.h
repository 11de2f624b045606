#pragma once
// The kernel's built-in statements (ids 0 to 205, ended by {-1, nullptr, 0})
// and constants (ended by a null name). Immutable: readable from any thread.
//
// Every entry prepares against the kernel's schema. The magnet rows (6, 19, 20, 60, 61, 64, 65, 181,
// 182) keep the link in MagnetTask.MagnetLink next to TaskBase.Url. Entry 74 holds
// two statements, one per table, run together (see CStorageManipulation).

#include "foundation/storage/StorageStatementDef.h"

namespace QzTessary {

inline constexpr int32_t kStorageStatementCount = 206;

extern const QzGlobal::StorageStatementDef kStorageStatements[kStorageStatementCount + 1];
extern const QzGlobal::StorageConstantDef kStorageConstants[];

}  // namespace QzTessary
