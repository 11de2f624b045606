#pragma once
// The level of a storage command that only changes rows: a storage
// statement command with its own class id. `Cmd` is the concrete command.
// Threads as CSimpleStorageStatementSerialCommand.

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"

namespace QzGlobal {

template <class Cmd, GUID Guid>
class CSimpleStorageManipulationSerialCommandT : public CCommandShimT<CSimpleStorageStatementSerialCommand, Guid> {};

}  // namespace QzGlobal
