#pragma once

// The removers of the task types that own no file: a group (its sub-tasks
// have their own removers) and a magnet task (its download becomes a
// BitTorrent task of its own). Removal changes nothing and succeeds.
//
// Threads: as CDestroyTaskProcessor.

#include "taskmgr/destroy/CDestroyTaskProcessor.h"

namespace QzTessary {

class CDestroyGroupTaskProcessor final : public CDestroyTaskProcessor {
 public:
  using CDestroyTaskProcessor::CDestroyTaskProcessor;
  void RemoveFiles(ETaskFileDeleteOperation) override {}
};

class CDestroyMagnetTaskProcessor final : public CDestroyTaskProcessor {
 public:
  using CDestroyTaskProcessor::CDestroyTaskProcessor;
  BOOL OnQueryRow(int32_t, const QzGlobal::CStorageValueVector&, size_t&) override { return TRUE; }
  // Nothing to read: a magnet task leaves no file.
  BOOL LoadPathFromTask() override { return TRUE; }
  void RemoveFiles(ETaskFileDeleteOperation) override {}
};

}  // namespace QzTessary
