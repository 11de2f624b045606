#pragma once
// The same level for commands that absorb commands of their own kind (the
// set-property commands): the absorbed commands that stay queued hear this
// command's outcome at their delivery. Threads as
// CSimpleStorageStatementSerialCommand; merging as CCommandMergingSimpleT.

#include "foundation/command/CommandMergingSimpleT.h"
#include "foundation/storage/SimpleStorageStatementSerialCommand.h"

namespace QzGlobal {

template <class Cmd, GUID Guid>
class CSimpleStorageManipulationSerialCommandMergingT
    : public CCommandMergingSimpleT<CCommandShimT<CSimpleStorageStatementSerialCommand, Guid>> {
  using Merging = CCommandMergingSimpleT<CCommandShimT<CSimpleStorageStatementSerialCommand, Guid>>;

 public:
  std::vector<CCommand*> AbsorbedCommands() const override { return Merging::GetAbsorbed(); }
};

}  // namespace QzGlobal
