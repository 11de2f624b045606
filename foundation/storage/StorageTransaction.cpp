/*
 * Turns Begin, Commit and Rollback into commands posted to the storage queue, and tracks on the
 * owning thread what has been posted. The object and its commands share one state block, so a
 * command delivered after the object is gone still has somewhere to write. The begun flag and the
 * id change only once a post has succeeded, which lets a caller try again after a failure.
 */
#include "foundation/storage/StorageTransaction.h"

#include "foundation/command/CommandMgr.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "foundation/storage/TransactionCommandT.h"
#include "platform/com/ComObject.h"

namespace QzTessary {

CStorageTransaction::CStorageTransaction(QzGlobal::CCommandMgr* commands, QzGlobal::CStorageStatementMgr* statements)
    : commands_(commands), statements_(statements), state_(std::make_shared<StorageTransactionState>()) {}

std::span<const tessary::platform::InterfaceEntry> CStorageTransaction::InterfaceMap() {
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      tessary::platform::InterfaceEntryFor<CStorageTransaction, IStorageTransaction>(),
      tessary::platform::ImplementationEntry<CStorageTransaction>(),
  };
  return kMap;
}

HRESULT CStorageTransaction::CreateInstance(QzGlobal::CCommandMgr* commands,
                                            QzGlobal::CStorageStatementMgr* statements,
                                            IStorageTransaction** transaction) {
  if (transaction == nullptr || *transaction != nullptr || commands == nullptr || statements == nullptr)
    return E_INVALIDARG;
  using Object = tessary::platform::ComObject<CStorageTransaction>;
  HRESULT result = Object::CreateInterface(IID_IStorageTransaction, reinterpret_cast<void**>(transaction),
                                           commands, statements);
  return result == E_OUTOFMEMORY ? E_FAIL : result;
}

HRESULT CStorageTransaction::Post(std::unique_ptr<QzGlobal::CSerialCommand> command) {
  HRESULT result = commands_->ExecuteCommand(std::move(command));
  // S_FALSE counts as a success code, so the FAILED test below would let it through.
  if (result == S_FALSE) return E_FAIL;  // nobody took it: nothing will ever run it
  return FAILED(result) ? result : S_OK;
}

HRESULT CStorageTransaction::Begin() {
  owner_.DCheckCalledOnOwningThread();
  if (state_->begun || commands_ == nullptr || state_->id != 0) return E_FAIL;
  // The id is needed before posting because the command is built with it; a failed post must hand
  // it back or the table would slowly fill.
  DWORD id = statements_->NewTransactionId();
  if (id == 0) return E_FAIL;
  HRESULT result = Post(std::make_unique<CBeginTransactionCommand>(id, state_));
  if (FAILED(result)) {
    statements_->FreeTransactionId(id);
    return result;
  }
  state_->id = id;
  state_->begun = TRUE;
  return S_OK;
}

HRESULT CStorageTransaction::IsBegun() {
  owner_.DCheckCalledOnOwningThread();
  // The flag follows posting, not the database's answer. S_FALSE passes SUCCEEDED, so callers must
  // compare with S_OK.
  return state_->begun ? S_OK : S_FALSE;
}

HRESULT CStorageTransaction::End(bool commit) {
  owner_.DCheckCalledOnOwningThread();
  if (!state_->begun || commands_ == nullptr) return E_FAIL;
  if (state_->id == 0) return E_INVALIDARG;
  std::unique_ptr<QzGlobal::CSerialCommand> command;
  if (commit)
    command = std::make_unique<CCommitTransactionCommand>(state_->id, state_);
  else
    command = std::make_unique<CRollbackTransactionCommand>(state_->id, state_);
  HRESULT result = Post(std::move(command));
  if (FAILED(result)) return result;
  state_->begun = FALSE;
  // The id is forgotten but not freed here, since the command just posted carries it and may not
  // have run yet.
  state_->id = 0;
  return S_OK;
}

HRESULT CStorageTransaction::Commit() { return End(true); }

HRESULT CStorageTransaction::Rollback() { return End(false); }

void CStorageTransaction::FinalRelease() {
  // After a posted Commit or Rollback the flag is clear and nothing more is sent. Commit checks
  // the thread, so the last release of a begun transaction belongs on the owning thread.
  if (state_->begun) Commit();
}

}  // namespace QzTessary
