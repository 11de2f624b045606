#pragma once

// The start-up load: one storage statement (21) reads the short row of every
// stored top-level task into a record (CStoredTaskBasicRows, filled on the
// storage worker); at delivery the records are handed, untouched, to a
// CInitialLoadJob that the task manager's sliced work runner works through,
// so the delivery itself stays short whatever the number of tasks. Never
// merged with another command.
//
// Threads: made, initialised and delivered on the owning thread; the
// statement runs on the storage worker.

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/CInitialLoadJob.h"
#include "taskmgr/ITaskMgrLoadInitiallyCallback.h"

namespace QzTessary {

inline constexpr GUID TASKMGR_LOAD_INITIALLY_COMMAND_GUID =
    tessary::platform::MakeGuid("{0C6B0EA9-EFCA-4283-BEB6-EA1CEADB5453}");

class CTaskMgr;

class CTaskMgrLoadInitiallyCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     TASKMGR_LOAD_INITIALLY_COMMAND_GUID> {
 public:
  static constexpr int32_t kLoadAllTaskBasicStatement = 21;

  // A callback that does not answer ITaskMgrLoadInitiallyCallback leaves the
  // command without one.
  CTaskMgrLoadInitiallyCommand(IUnknown* callback, ULONG cookie);

  // 1 when the start-up load has completed already: the command is done
  // (Complete with S_OK and the end step have run) and must not be posted.
  // Otherwise 0, with the statement in place.
  HRESULT Init(CTaskMgr* taskMgr);

 protected:
  BOOL IsReadOnly() const override { return TRUE; }
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  // Owning thread only.
  CTaskMgr* taskMgr_ = nullptr;
  tessary::platform::ComPtr<ITaskMgrLoadInitiallyCallback> callback_;
  const ULONG cookie_;
  // Filled on the storage worker, taken at delivery.
  CStoredTaskBasicRows storedRows_;
  CInitialLoadJob::Rows rows_;
};

}  // namespace QzTessary
