#pragma once
// The schema of "TaskDb.dat": the built-in module table in verification
// order (ten tables and two blob formats) and the name of its version
// table. Immutable data: any thread.

#include "foundation/storage/ModuleVersionDef.h"

namespace QzTessary {

inline constexpr char16_t kTaskDbVersionTable[] = u"Module";

extern const QzGlobal::ModuleVersionDef kTaskDbModules[];

}  // namespace QzTessary
