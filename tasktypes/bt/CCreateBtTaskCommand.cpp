/*
 * Gathers what storage needs for a new BitTorrent task and reports the torrent copy afterwards.
 * AppendTypeRows settles where the torrent file lives before it binds a row, because the copy may
 * change the seed-file path that the task row stores. It also keeps the task pointer, which
 * OnComplete needs once the result of the commit is known.
 */
#include "tasktypes/bt/CCreateBtTaskCommand.h"

#include <memory>
#include <optional>

#include "foundation/util/FileUtil.h"
#include "foundation/util/HexText.h"
#include "platform/file/FileTransfer.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/CBtTaskExtra.h"

namespace QzTessary {
namespace {

// The task's own copy of its torrent, in the configuration folder under its
// info hash; none without a folder or a hash.
std::optional<std::u16string> SeedCopyPath(CBtTask& task) {
  const std::vector<uint8_t>& infoId = task.GetInfoIdField();
  CTaskMgr* taskMgr = task.GetTaskMgr();
  // The length is checked first because the conversion below is told to read 20 bytes whatever the
  // vector holds. Those 20 bytes become 40 hex digits.
  if (infoId.size() != 20 || taskMgr == nullptr || taskMgr->GetBtConfigurationFilePath().empty()) return std::nullopt;
  return tessary::platform::JoinInsideFolder(taskMgr->GetBtConfigurationFilePath(),
                                             tessary::BytesToHexString(infoId.data(), 20) + u".torrent");
}

// The seed-file state after the copy.
uint32_t CopySeedFile(CBtTask& task) {
  const std::u16string source = task.GetSeedFileField();
  const std::optional<std::u16string> target = SeedCopyPath(task);
  // With no target, or a source that already is the target, there is nothing to copy. The path
  // stays as it is and the state only says whether that file exists.
  if (!target || *target == source) {
    return tessary::FileExists(source) ? CBtTaskExtra::kSeedFileCopied : CBtTaskExtra::kSeedFileCopyFailed;
  }
  // A copy made for an earlier task of the same torrent serves this one.
  if (!tessary::FileExists(*target) && tessary::platform::CopyFileWithProgress(source, *target, {}) != 0) {
    tessary::platform::LogCause("a Bt task's torrent could not be copied into the configuration folder");
    return CBtTaskExtra::kSeedFileCopyFailed;
  }
  // The path moves only when the target is there. After a failed copy the task keeps its source
  // path.
  task.SetSeedFileField(*target);
  return CBtTaskExtra::kSeedFileCopied;
}

}  // namespace

HRESULT CCreateBtTaskCommand::AppendTypeRows(CTask& task) {
  auto& bt = static_cast<CBtTask&>(task);
  task_ = &task;
  CBtTaskExtra* extra = bt.GetBtExtra();
  if (extra != nullptr) {
    extra->SetSeedFileState(CBtTaskExtra::kSeedFileCopying);
    extra->SetSeedFileState(CopySeedFile(bt));
  }
  const auto taskId = static_cast<int64_t>(task.GetBasic()->GetTaskId());
  auto row = std::make_unique<QzGlobal::CStorageStatementParameter>(kBtTaskRowStatementId);
  auto& v = row->Values();
  v.Reserve(6);
  v.SetInt64(0, taskId);
  v.SetString(1, bt.GetSeedFileField());
  v.SetBlob(2, bt.GetInfoIdField());
  // Without the full object an empty blob takes the place of the order, so all six values are
  // still bound.
  v.SetBlob(3, extra != nullptr ? extra->DownloadFileOrderBlob() : std::vector<uint8_t>{});
  v.SetString(4, bt.GetTrackerText());
  v.SetString(5, bt.GetDisplayNameField());
  AppendStatementParameter(std::move(row));
  // Each position gets a row even when no file object is found. Such a row carries zeros and empty
  // strings for status, names and sizes, while the torrent index and the selection come from the
  // task itself and stay right.
  for (uint32_t position = 0; position < bt.GetFileTableSize(); ++position) {
    CBtFile* file = extra != nullptr ? extra->GetFileAt(position, false) : nullptr;
    auto fileRow = std::make_unique<QzGlobal::CStorageStatementParameter>(kBtFileRowStatementId);
    auto& f = fileRow->Values();
    f.Reserve(15);
    f.SetInt64(0, taskId);
    f.SetInt32(1, file != nullptr ? static_cast<int32_t>(file->GetStatusField()) : 0);
    f.SetInt32(2, static_cast<int32_t>(bt.GetFilePrimitiveIndex(position)));
    f.SetInt32(3, 1);
    f.SetInt32(4, bt.IsFileSelected(position) ? 1 : 0);
    f.SetString(5, file != nullptr ? file->GetFilePathField() : std::u16string());
    f.SetString(6, file != nullptr ? file->GetFileNameField() : std::u16string());
    f.SetInt64(7, file != nullptr ? static_cast<int64_t>(file->GetFileSizeField()) : 0);
    f.SetInt64(8, file != nullptr ? static_cast<int64_t>(file->GetFileOffsetField()) : 0);
    f.SetInt64(9, file != nullptr ? static_cast<int64_t>(file->GetReceivedSizeField()) : 0);
    f.SetNull(10);
    f.SetNull(11);
    f.SetNull(12);
    f.SetInt64(13, 0);
    f.SetInt32(14, 0);
    AppendStatementParameter(std::move(fileRow));
  }
  return S_OK;
}

// Tells listeners about the copied torrent only when the commit succeeded. A failed copy does not
// fail the commit, so the seed-file state is tested separately.
void CCreateBtTaskCommand::OnComplete(HRESULT result) {
  CCreateTaskCommandBase::OnComplete(result);
  // Null when AppendTypeRows has not run, and the cast keeps a null pointer null, which the test
  // below relies on.
  auto* bt = static_cast<CBtTask*>(task_);
  // The comparison is with S_OK itself, since SUCCEEDED would also accept S_FALSE.
  if (SUCCEEDED(result) && bt != nullptr && bt->IsSeedFileCopied() == S_OK && bt->GetTaskMgr() != nullptr) {
    bt->GetTaskMgr()->GetFirers().btTask.FireSeedFileCopied(static_cast<IBtTask*>(bt));
  }
}

}  // namespace QzTessary
