#pragma once
// A client's storage transaction. Begin, Commit and Rollback touch no
// database themselves: each posts a transaction command to the storage
// processor, which runs it in queue order, so everything the worker runs in
// between is inside the savepoint. The object holds a module lock while it
// exists.
//
// Threads: owning thread only.

#include <memory>
#include <span>

#include "foundation/storage/IStorageTransaction.h"
#include "foundation/storage/StorageTransactionState.h"
#include "platform/com/InterfaceEntry.h"
#include "platform/com/ObjectRoot.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {
class CCommandMgr;
class CStorageStatementMgr;
class CSerialCommand;
}  // namespace QzGlobal

namespace QzTessary {

class CStorageTransaction : public tessary::platform::ObjectRoot, public IStorageTransaction {
 public:
  // E_INVALIDARG when `transaction` is null or already holds an object, or a
  // manager is missing; E_FAIL when the object cannot be made.
  static HRESULT CreateInstance(QzGlobal::CCommandMgr* commands, QzGlobal::CStorageStatementMgr* statements,
                                IStorageTransaction** transaction);

  static std::span<const tessary::platform::InterfaceEntry> InterfaceMap();

  // E_FAIL when begun, without a command manager, or with an id still held;
  // E_FAIL when no id is free. A post that fails is answered as it came (a
  // command nobody took as E_FAIL) and gives the id back.
  HRESULT Begin() override;
  HRESULT IsBegun() override;
  // E_FAIL when not begun; a failed post leaves the state as it was.
  HRESULT Commit() override;
  HRESULT Rollback() override;

  // The database's answer to the last transaction command delivered: S_OK,
  // or E_FAIL when its SAVEPOINT, RELEASE or ROLLBACK failed.
  HRESULT GetLastResult() const { return state_->lastResult; }

  // Releasing a begun transaction commits it.
  void FinalRelease();

 protected:
  CStorageTransaction(QzGlobal::CCommandMgr* commands, QzGlobal::CStorageStatementMgr* statements);

 private:
  // S_OK when a processor took the command; it is freed otherwise.
  HRESULT Post(std::unique_ptr<QzGlobal::CSerialCommand> command);
  HRESULT End(bool commit);

  // Immutable after construction.
  QzGlobal::CCommandMgr* const commands_;
  QzGlobal::CStorageStatementMgr* const statements_;
  tessary::platform::OwningThreadChecker owner_;
  // Owning thread (shared with the posted commands' deliveries).
  StorageTransactionStatePtr state_;
};

}  // namespace QzTessary
