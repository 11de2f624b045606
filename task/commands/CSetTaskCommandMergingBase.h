#pragma once
// The family of set-property storage commands: each writes one stored task
// property (or property group) through its statements. A queued command of
// the family absorbs every later one posted for the same task, and runs their
// statements after its own inside one savepoint; a later status, data-transfer
// status, block-information or file received-size write supersedes an older
// absorbed one of its kind, so only the newest is written.
//
// A new command is never merged ahead of a queued command that writes rows of
// its task outside the family (CTaskRowsWriter, such as a re-initialise): it
// then joins a command queued behind that one, or is queued itself.
//
// Threads: made, initialised, merged and delivered on the owning thread;
// Execute on the storage worker.
//
// Execution:
// 1. With absorbed commands, one savepoint "Transaction<n>" (an id from the
//    statement manager) holds all the writes; without one (no id, or the
//    savepoint failed) they run on their own. It is released at the end:
//    there is no rollback, each statement stands on its own.
// 2. The command's own statements always run; each absorbed command runs in
//    absorption order unless superseded, or unless the stop event is set and
//    it is not kept at stop.
// 3. The delivery reports E_FAIL when any statement that ran failed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "foundation/command/CommandFlags.h"
#include "foundation/storage/SimpleStorageManipulationSerialCommandMergingT.h"
#include "task/commands/CTaskRowsWriter.h"
#include "tessary/ResultCodes.h"

namespace QzTessary {

inline constexpr GUID SET_TASK_COMMAND_MERGING_BASE_GUID =
    tessary::platform::MakeGuid("{D873565B-0ACD-46E2-8560-E55C38552DCA}");

// Which older absorbed writes a new one supersedes (0: none).
enum SetTaskMergeKind : DWORD {
  kSetTaskOrdinary = 0,
  kSetTaskStatus = 1,
  kSetTaskDataTransStatus = 2,
  kSetTaskBlockInfo = 3,
  kSetBtTaskFileReceivedSize = 5,
};

class CSetTaskCommandMergingBase
    : public QzGlobal::CSimpleStorageManipulationSerialCommandMergingT<CSetTaskCommandMergingBase,
                                                                        SET_TASK_COMMAND_MERGING_BASE_GUID>,
      public CTaskRowsWriter {
 public:
  static constexpr DWORD kKeptAtStopFlag = 0x40;
  static constexpr uint64_t kNoTask = ~uint64_t{0};

  DWORD GetFlags() const override { return QzGlobal::COMMAND_FLAGS_ABSORB_AND_KEEP; }
  BOOL Merge(QzGlobal::CCommand* command) override;
  BOOL MustFollow(const QzGlobal::CCommand& held) const override;
  BOOL Execute() override;
  BOOL WritesRowsOf(uint64_t taskId) const override { return taskId == taskId_ ? TRUE : FALSE; }

  uint64_t GetTaskId() const { return taskId_; }
  int32_t GetFileIndex() const { return fileIndex_; }
  SetTaskMergeKind GetMergeKind() const { return kind_; }
  // 0x40 for a write kept while the kernel stops, else 0.
  DWORD GetStopTimeFlag() const { return keptAtStop_ ? kKeptAtStopFlag : 0; }
  // Owning thread, or the worker once the command runs.
  BOOL IsSuperseded() const { return superseded_.load(std::memory_order_acquire) ? TRUE : FALSE; }

 protected:
  // `fileKeyed`: supersession also needs the same file index (per-file writes).
  CSetTaskCommandMergingBase(SetTaskMergeKind kind, bool keptAtStop, bool fileKeyed = false)
      : kind_(kind), keptAtStop_(keptAtStop), fileKeyed_(fileKeyed) {}

  // For the initialisations: the target of the command.
  void SetTarget(uint64_t taskId, int32_t fileIndex = -1) {
    taskId_ = taskId;
    fileIndex_ = fileIndex;
  }
  // Appends a parameter of `statementId` and answers its row to bind.
  QzGlobal::CStorageStatementParameter& AddStatement(int32_t statementId);

  BOOL OnFinish(HRESULT* result) override;
  void OnComplete(HRESULT result) override;

 private:
  bool ReplacesOlder() const { return kind_ != kSetTaskOrdinary; }
  bool HasSameMergeKey(const CSetTaskCommandMergingBase& older) const;
  bool IsStopping() const;
  // The statements alone (the storage statement command's execution).
  BOOL RunOwnStatements();
  bool AnyStatementFailed() const;

  // Immutable after construction.
  const SetTaskMergeKind kind_;
  const bool keptAtStop_;
  const bool fileKeyed_;
  // Set by the initialisation, before posting.
  uint64_t taskId_ = kNoTask;
  int32_t fileIndex_ = -1;
  // Set on the owning thread by the absorbing command's Merge, under the
  // serial queue's lock; read by the worker once the absorber runs.
  std::atomic<bool> superseded_{false};
  // Written by the worker; read at the absorber's delivery.
  bool ran_ = false;
};

// The creator of a concrete command: allocates it and runs its
// initialisation `Init(args...)`. S_OK hands the command over; otherwise
// nothing is made and the initialisation's code (1 for nothing to write,
// KRN_E_ALLOCATION_FAILED when memory runs out) is returned.
template <class Cmd>
class CSetTaskCommandCreatorT {
 public:
  template <class... Args>
  static HRESULT Create(std::unique_ptr<Cmd>& command, Args&&... args) {
    try {
      auto made = std::unique_ptr<Cmd>(new Cmd());
      HRESULT result = made->Init(std::forward<Args>(args)...);
      if (result != S_OK) return result;
      command = std::move(made);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return KRN_E_ALLOCATION_FAILED;
    }
  }
};

}  // namespace QzTessary
