#pragma once
// The scheduling bits of CCommand::GetFlags. Each is read on one side of a
// merge: "new" is the command being posted, "held" one already queued,
// running or awaiting delivery.

#include "tessary/WinTypes.h"

namespace QzGlobal {

enum CommandFlag : DWORD {
  // held: may absorb a new command only while first in the queue.
  COMMAND_FLAG_MERGE_AT_HEAD = 2,
  // held: may absorb a new command wherever it stands. new (this or
  // COMMAND_FLAG_MERGE_AT_HEAD): a merge is tried at all.
  COMMAND_FLAG_MERGE_ANYWHERE = 4,
  // held, absorbed: its Execute still runs when its turn comes.
  COMMAND_FLAG_RUN_WHEN_MERGED = 8,
  // new, absorbed: not queued, the absorber owns it. absorber: deletes what
  // it absorbed when destroyed.
  COMMAND_FLAG_OWNED_BY_ABSORBER = 16,
  // new: the search also covers the running command and those awaiting delivery.
  COMMAND_FLAG_MERGE_WITH_RUNNING = 32,
  // held: its Execute still runs after the stop event was signalled.
  COMMAND_FLAG_RUN_AT_STOP = 64,
};

// The combinations in use.
inline constexpr DWORD COMMAND_FLAGS_MERGE_RUNNING = COMMAND_FLAG_MERGE_ANYWHERE | COMMAND_FLAG_MERGE_WITH_RUNNING;  // 36
inline constexpr DWORD COMMAND_FLAGS_ABSORB_AND_KEEP =
    COMMAND_FLAG_MERGE_ANYWHERE | COMMAND_FLAG_OWNED_BY_ABSORBER | COMMAND_FLAG_RUN_AT_STOP;  // 84

static_assert(COMMAND_FLAGS_MERGE_RUNNING == 36 && COMMAND_FLAGS_ABSORB_AND_KEEP == 84);

}  // namespace QzGlobal
