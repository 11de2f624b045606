#pragma once

// Commits a new BitTorrent task: its TaskBase row, its BtTask row
// (statement 2: seed file, info hash, download-file order, trackers,
// display name) and one BtFile row per file (statement 3: its torrent
// index, visible, selected or not), in the base's one savepoint.
//
// Before the rows are made the task's torrent is copied into the BT
// configuration folder under its info hash ("<40 hex digits>.torrent") and
// the task's seed file points there, so that the task no longer depends on
// where the host found the torrent. The full object's seed-file state says
// how that went; a copy that failed fails the task's later start
// (TFEC_SeedFileUnavailable) instead of its commit. IBtTaskEvent::
// OnSeedFileCopied is fired once the rows are stored and the copy exists.
//
// Threads: as CCreateTaskCommandBase; the copy runs in Init, on the owning
// thread.

#include "taskmgr/CCreateTaskCommandBase.h"

namespace QzTessary {

inline constexpr GUID CREATE_BT_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{C5E1C7B0-4D8E-4C7E-9E1A-2B0F6D3A8C15}");

class CCreateBtTaskCommand final : public CCreateTaskCommandT<CREATE_BT_TASK_COMMAND_GUID> {
 public:
  static constexpr int32_t kBtTaskRowStatementId = 2;
  static constexpr int32_t kBtFileRowStatementId = 3;

  // Init takes a CBtTask.

 protected:
  HRESULT AppendTypeRows(CTask& task) override;
  void OnComplete(HRESULT result) override;

 private:
  CTask* task_ = nullptr;  // the base holds it
};

}  // namespace QzTessary
