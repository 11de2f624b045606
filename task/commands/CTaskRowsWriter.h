#pragma once
// A storage command that writes the rows of particular tasks. A set-property
// write posted after such a command for one of its tasks is never merged into
// a command queued ahead of it, so the stored rows end as the writes were
// posted (a re-initialise resets a row that a later status write must
// overwrite, not the other way round).
//
// Threads: WritesRowsOf runs on the owning thread, under the serial queue's
// lock, while the command is queued; a command whose task list grows by
// merging guards that list with its own lock.

#include <cstdint>

#include "tessary/WinTypes.h"

namespace QzTessary {

class CTaskRowsWriter {
 public:
  virtual BOOL WritesRowsOf(uint64_t taskId) const = 0;

 protected:
  ~CTaskRowsWriter() = default;
};

}  // namespace QzTessary
