#pragma once
// The serial branch: commands run one at a time, in posting order, on a
// serial processor's worker (CSerialCommandProcessor).
//
// Threads: created, merged, delivered and deleted on the owning thread;
// Execute runs on the worker.
//
// Extension points:
// - Execute: the work. FALSE means the command could not do its work at all
//   (for storage commands, the database is unusable); it goes to the error
//   channel and the worker ends.
// - GetPriority: the order key of the queue (smaller runs earlier, equal keys
//   keep posting order).
// The storage level (CStorageSerialCommand) adds the statement parameters the
// command owns; every serial command of the kernel is a storage command.

#include "foundation/command/Command.h"
#include "foundation/command/CommandGuids.h"
#include "foundation/command/CommandShimT.h"

namespace QzGlobal {

class CSerialCommand : public CCommandShimT<CCommand, SERIAL_COMMAND_GUID> {
 public:
  CSerialCommand();
  ~CSerialCommand() override;

  // Worker thread.
  virtual BOOL Execute() = 0;
  virtual INT GetPriority() const { return 0; }

  // The number of serial commands alive in the process. Any thread.
  static LONG GetLiveCount();
};

}  // namespace QzGlobal
