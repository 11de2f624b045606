#pragma once

// ITaskMgr2::FindTaskFileAsync: finds stored files by search texts (see
// SearchKeyText.h). Two statements run: one over the tasks that are no
// BitTorrent task (their one file, index 0) and one over the BitTorrent
// files. With one key the statements compare each part the key gives and
// bind NULL for the parts it leaves out, so a key with a GCID or a size but
// no CID is a valid search; with several keys every candidate row is
// matched here, the first key in key-text order whose parts all match
// winning (a key without a part matches every row). Equal key texts keep
// the later position. At delivery the tasks the task manager holds are
// raised to the main level and each file is reported with its key; a task
// in a private category is reported only when the current user name is that
// category's user name. Never merged with another command.
//
// Threads: made on the owning thread and delivered there; AfterStatement on
// the storage worker, which only reads the keys and writes the match list.

#include <memory>
#include <string>
#include <vector>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/ITaskMgrFindTaskFileCallback.h"
#include "taskmgr/find/SearchKeyText.h"

namespace QzTessary {

inline constexpr GUID TASKMGR_BATCH_FIND_TASK_FILE_COMMAND_GUID =
    tessary::platform::MakeGuid("{8B1F4E27-3C9A-4D06-A5E8-0F62D7B31C94}");

class CTaskMgr;

class CTaskMgrBatchFindTaskFileCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     TASKMGR_BATCH_FIND_TASK_FILE_COMMAND_GUID> {
 public:
  // Null for no keys, a null key or a malformed one. A callback that does not answer
  // ITaskMgrFindTaskFileCallback leaves the find without one.
  static std::unique_ptr<CTaskMgrBatchFindTaskFileCommand> Make(CTaskMgr* taskMgr, const WCHAR* const* keys,
                                                                ULONG count, ULONG classFilter, IUnknown* callback,
                                                                ULONG cookie);
  ~CTaskMgrBatchFindTaskFileCommand() override;

  BOOL IsReadOnly() const override { return TRUE; }
  DWORD AfterStatement(size_t position) override;

 protected:
  void OnComplete(HRESULT result) override;

 private:
  struct Key {
    std::u16string text;
    SearchKey parts;
    ULONG requestIndex;
  };
  struct FoundFile {
    uint64_t taskId;
    ULONG fileIndex;
    ULONG requestIndex;
  };

  CTaskMgrBatchFindTaskFileCommand(CTaskMgr* taskMgr, IUnknown* callback, ULONG cookie);
  void AppendStatement(int32_t single, int32_t several, ULONG classFilter, bool oneKey);
  // The request index of the first key whose parts match the row, or -1.
  int64_t MatchRow(const QzGlobal::CStorageValueVector& row) const;
  void Complete(HRESULT result);

  // Owning thread only.
  CTaskMgr* const taskMgr_;
  tessary::platform::ComPtr<ITaskMgrFindTaskFileCallback> callback_;
  const ULONG cookie_;
  // Complete before posting; read by the storage worker.
  std::vector<Key> keys_;
  ULONG requestCount_ = 0;
  // Written by the storage worker, read at delivery.
  std::vector<FoundFile> found_;
};

}  // namespace QzTessary
