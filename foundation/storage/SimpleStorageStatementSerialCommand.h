#pragma once
// The storage command whose work is its statement parameters: Execute runs
// them in order inside a savepoint of its own (when it has more than one)
// and rolls back on failure; the delivery reports the outcome of the
// parameters through OnComplete, exactly once.
//
// Threads: Execute on the storage worker; OnResult and the delivery hooks on
// the owning thread.
//
// Outcomes reported through OnComplete: S_OK; S_FALSE (no parameters);
// E_UNEXPECTED (a null parameter); E_FAIL (a parameter that failed, was
// skipped or was not reached, work that AfterStatement failed and the
// savepoint undid, work the storage processor could not keep, or
// OnStatementResult answered FALSE); what
// OnFinish chose; and for a command that another absorbed and that stayed
// queued, the absorbing command's outcome.

#include <vector>

#include "foundation/storage/StorageSerialCommand.h"

namespace QzGlobal {

class CSimpleStorageStatementSerialCommand
    : public CCommandShimT<CStorageSerialCommand, SIMPLE_STORAGE_STATEMENT_SERIAL_COMMAND_GUID> {
 public:
  // FALSE only when the tables failed verification: the database is unusable
  // and the worker ends. A statement failure is reported at delivery.
  BOOL Execute() override;
  HRESULT OnResult(HRESULT result) override;

  // The commands this one absorbed; the merging layer of a concrete command
  // supplies them. Owning thread.
  virtual std::vector<CCommand*> AbsorbedCommands() const { return {}; }

 protected:
  // Owning thread, at delivery.
  virtual BOOL OnStatementResult(CStorageStatementParameter* parameter) {
    (void)parameter;
    return TRUE;
  }
  virtual BOOL OnFinish(HRESULT* result) {
    (void)result;
    return TRUE;
  }
  virtual void OnComplete(HRESULT result) { (void)result; }

 private:
  HRESULT Outcome();

  // The outcome of the command that absorbed this one, set at that
  // command's delivery (which always comes first). Owning thread.
  HRESULT absorberResult_ = S_OK;
};

}  // namespace QzGlobal
