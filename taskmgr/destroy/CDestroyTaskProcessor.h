#pragma once

// The file remover of one task for one destroy or re-initialise run: it
// collects the task's save folder and name (and the type's own file data),
// from the loaded objects or from the rows the path statements read, then
// deletes the task's files once and keeps the outcome.
//
// Every path it deletes stays inside the task's own files: the save folder
// must be an absolute path of safe names, and the name and every stored
// relative path must be safe below it (platform/file/PathGuard.h). A path
// that fails counts as a file that could not be removed; nothing outside is
// ever handed to a deletion.
//
// Threads: made, LoadPathFromTask and DetachFromTaskMgr on the owning
// thread; OnQueryRow on the storage worker; RemoveFiles on the removing
// thread. One thread at a time: the user's command hand-overs order them.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"
#include "taskmgr/ITaskMgr.h"

namespace QzGlobal {
class CStorageValueVector;
}

namespace QzTessary {

class CTaskMgr;

class CDestroyTaskProcessor {
 public:
  explicit CDestroyTaskProcessor(CTaskBasic* task);
  virtual ~CDestroyTaskProcessor();
  CDestroyTaskProcessor(const CDestroyTaskProcessor&) = delete;
  CDestroyTaskProcessor& operator=(const CDestroyTaskProcessor&) = delete;

  // Takes path values from a row of the path statements (191 to 198); the
  // column index moves past what was read. Returns 1.
  virtual BOOL OnQueryRow(int32_t statementId, const QzGlobal::CStorageValueVector& row, size_t& column);
  // Takes the path values from the task's loaded objects; FALSE when they
  // are not loaded and must be read from storage.
  virtual BOOL LoadPathFromTask();
  // Deletes the task's files as `operation` says and records the result.
  virtual void RemoveFiles(ETaskFileDeleteOperation operation) = 0;

  // TRUE until RemoveFiles found a counted file it could not remove.
  BOOL GetRemoveResult() const { return removed_; }
  // Takes the task out of the task manager: its category's views, the
  // engine, the cache, the destroyed mark, then OnUninitialized and
  // OnTaskDestroyed.
  void DetachFromTaskMgr(CTaskMgr* taskMgr);

  CTaskBasic* GetTask() const { return task_.Get(); }
  // The status the task had when the remover was made.
  uint32_t GetStatus() const { return status_; }
  const std::u16string& GetSavePath() const { return savePath_; }
  const std::u16string& GetName() const { return name_; }
  // True when the loaded task says it never created its files: whatever
  // lies under its names is another's.
  bool MadeNoFiles() const { return filesCreated_ == false; }

 protected:
  // The base reading of the path statements: SavePath at `column`, Name at
  // the next one, each only when not null.
  void ReadSavePathAndName(const QzGlobal::CStorageValueVector& row, size_t& column);
  // SavePath and Name from the loaded main object; FALSE without one.
  BOOL LoadSavePathAndName();
  // The save folder without a trailing separator, when it is an absolute
  // path of safe names; nothing (and the cause logged) otherwise.
  std::optional<std::u16string> SafeSaveFolder() const;
  // `folder` '/' `relative` when the relative path is safe below it.
  static std::optional<std::u16string> JoinSafely(const std::u16string& folder, const std::u16string& relative);
  // A counted file: the result stays TRUE only while every one is gone.
  void Count(BOOL gone) { removed_ = removed_ && gone; }

 private:
  // Immutable after construction.
  const tessary::platform::ComPtr<CTaskBasic> task_;
  const uint32_t status_;
  // Written by the thread that holds the remover.
  std::u16string savePath_;
  std::u16string name_;
  std::optional<bool> filesCreated_;  // known from a loaded task only
  BOOL removed_ = TRUE;
};

}  // namespace QzTessary
