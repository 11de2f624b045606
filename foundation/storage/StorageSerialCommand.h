#pragma once
// The storage level of the serial commands: a command that owns the
// statement parameters it runs, in run order, on the storage worker.
//
// Threads: made, filled and delivered on the owning thread; the parameters
// are written by the storage worker while Execute runs (AfterStatement may
// append more) and read on the owning thread after delivery.

#include <memory>
#include <vector>

#include "foundation/command/CommandGuids.h"
#include "foundation/command/CommandShimT.h"
#include "foundation/command/SerialCommand.h"
#include "foundation/storage/StorageStatementParameter.h"

namespace QzGlobal {

class CStorageStatementMgr;
class CStorageSerialCommandProcessor;

class CStorageSerialCommand : public CCommandShimT<CSerialCommand, STORAGE_SERIAL_COMMAND_GUID> {
 public:
  CStorageSerialCommand() = default;

  // The statement manager of the storage processor the command was posted
  // to; null before posting.
  CStorageStatementMgr* GetStatementMgr() const;

  void AppendStatementParameter(std::unique_ptr<CStorageStatementParameter> parameter);
  size_t GetStatementParameterCount() const { return parameters_.size(); }
  // Null for a position past the end (or a null entry).
  CStorageStatementParameter* GetStatementParameter(size_t position) const;

  // Asked before each parameter runs; FALSE skips it.
  virtual BOOL BeforeStatement(size_t position) {
    (void)position;
    return TRUE;
  }
  // After a parameter ran: 0 goes on, 2 fails the command (its savepoint is
  // rolled back), anything else stops it without failure.
  virtual DWORD AfterStatement(size_t position) {
    (void)position;
    return 0;
  }

  // For the storage processor: whether the command opens or closes a client
  // savepoint (it then never runs inside a batch savepoint), and by how much
  // it changed the number of open client savepoints when it ran.
  virtual BOOL IsTransactionCommand() const { return FALSE; }
  virtual int GetTransactionDepthChange() const { return 0; }

  // TRUE for a command that only reads: the stop passes it over (its answer
  // would not be delivered anyway). Every other one runs at the stop.
  virtual BOOL IsReadOnly() const { return FALSE; }

  // Marks every parameter as failed, so the delivery reports E_FAIL: used
  // when the work the command did was not kept.
  void MarkStatementsFailed();

 protected:
  CStorageSerialCommandProcessor* GetStorageProcessor() const;

 private:
  std::vector<std::unique_ptr<CStorageStatementParameter>> parameters_;
};

}  // namespace QzGlobal
