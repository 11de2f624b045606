#pragma once
// The three commands of a client storage transaction: SAVEPOINT, RELEASE and
// ROLLBACK TO + RELEASE of "Transaction<id>", run on the storage worker in
// queue order between the other storage commands. They take no callback and
// never merge; each reports the database's answer at delivery (in the
// transaction's shared state and as its result).
//
// Threads: made and delivered on the owning thread, Execute on the worker.

#include "foundation/storage/StorageSerialCommand.h"
#include "foundation/storage/StorageTransactionState.h"

namespace QzTessary {

inline constexpr GUID BEGIN_TRANSACTION_COMMAND_GUID = tessary::platform::MakeGuid("{8599F358-E665-4275-9A39-38A9D30F2427}");
inline constexpr GUID COMMIT_TRANSACTION_COMMAND_GUID = tessary::platform::MakeGuid("{F1B90588-E632-4A8D-B31E-654751B28B65}");
inline constexpr GUID ROLLBACK_TRANSACTION_COMMAND_GUID =
    tessary::platform::MakeGuid("{ECF48034-A221-4769-9B71-BB9CDD44B83F}");

enum class TransactionAction { kBegin, kCommit, kRollback };

class CTransactionCommandBase : public QzGlobal::CStorageSerialCommand {
 public:
  CTransactionCommandBase(TransactionAction action, DWORD id, StorageTransactionStatePtr state)
      : action_(action), id_(id), state_(std::move(state)) {}

  BOOL Execute() override;
  HRESULT OnResult(HRESULT result) override;
  BOOL IsTransactionCommand() const override { return TRUE; }
  int GetTransactionDepthChange() const override { return depthChange_; }
  DWORD GetTransactionId() const { return id_; }

 private:
  // Immutable after construction.
  const TransactionAction action_;
  const DWORD id_;
  // Owning thread (at delivery).
  StorageTransactionStatePtr state_;
  // Written by the worker, read at delivery.
  HRESULT result_ = E_FAIL;
  int depthChange_ = 0;
  bool executed_ = false;
};

template <GUID Guid, TransactionAction Action>
class CTransactionCommandT final : public QzGlobal::CCommandShimT<CTransactionCommandBase, Guid> {
 public:
  CTransactionCommandT(DWORD id, StorageTransactionStatePtr state)
      : QzGlobal::CCommandShimT<CTransactionCommandBase, Guid>(Action, id, std::move(state)) {}
};

using CBeginTransactionCommand = CTransactionCommandT<BEGIN_TRANSACTION_COMMAND_GUID, TransactionAction::kBegin>;
using CCommitTransactionCommand = CTransactionCommandT<COMMIT_TRANSACTION_COMMAND_GUID, TransactionAction::kCommit>;
using CRollbackTransactionCommand =
    CTransactionCommandT<ROLLBACK_TRANSACTION_COMMAND_GUID, TransactionAction::kRollback>;

}  // namespace QzTessary
