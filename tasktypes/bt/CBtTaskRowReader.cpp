/*
 * Rebuilds Bt tasks from storage rows, one level at a time. The create methods make the objects,
 * the column methods fill them from the task's row, and ReadOwnedRow takes one file row, with
 * FinishOwnedRows closing the load. A load can cover the main level, the full level or both, and
 * the layout of a file row changes with it. The download-file order is set aside with the full
 * columns and resolved only at the end, because it needs the files in place.
 */
#include "tasktypes/bt/CBtTaskRowReader.h"

#include "foundation/storage/StorageValue.h"
#include "foundation/util/FileUtil.h"
#include "platform/log/DiagnosticLog.h"
#include "task/flow/StoredFlowBlob.h"
#include "tasktypes/bt/BtTorrentPaths.h"
#include "tasktypes/bt/CBtTask.h"
#include "tasktypes/bt/CBtTaskExtra.h"

namespace QzTessary {
namespace {

// A column without a string reads as empty text, so callers can't tell the two apart.
std::u16string TextAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const char16_t* text = row.GetString(column);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

const uint8_t* BlobAt(const QzGlobal::CStorageValueVector& row, size_t column, size_t& size) {
  size = 0;
  const QzGlobal::CStorageValue* value = row.Get(column);
  return value != nullptr ? value->GetBlob(&size) : nullptr;
}

// A stored hash: 20 bytes, or none.
const uint8_t* HashAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  size_t size = 0;
  const uint8_t* bytes = BlobAt(row, column, size);
  // The hash setters get a bare pointer without a length, so the size has to be checked here: a
  // 19-byte blob counts as no hash.
  return size == 20 ? bytes : nullptr;
}

constexpr bool HasMain(LoadStep step) { return (step & kLoadBasicToMain) != 0; }
constexpr bool HasFull(LoadStep step) { return (step & kLoadMainToFull) != 0; }

}  // namespace

HRESULT CBtTaskRowReader::CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) {
  tessary::platform::ComPtr<CBtTask> task;
  HRESULT result = CBtTask::CreateAndAttach(basic, &taskMgr_, task);
  if (SUCCEEDED(result)) main = task.Get();
  return result;
}

HRESULT CBtTaskRowReader::CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) {
  tessary::platform::ComPtr<CBtTaskExtra> extra;
  // The cast holds only for a main object of this task type, such as CreateMain makes. On failure
  // `full` is left as it was.
  HRESULT result = CBtTaskExtra::CreateAndAttach(*static_cast<CBtTask*>(main), &taskMgr_, extra);
  if (SUCCEEDED(result)) full = extra.Get();
  return result;
}

void CBtTaskRowReader::ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  auto* task = static_cast<CBtTask*>(main);
  task->SetSeedFileField(TextAt(row, column));
  task->SetTrackerTextField(TextAt(row, column + 1));
  task->SetDisplayNameField(TextAt(row, column + 2));
  size_t size = 0;
  const uint8_t* infoId = BlobAt(row, column + 3, size);
  task->SetInfoIdField(infoId, size);
  // The cursor is shared with the reader of the next columns, so it must move by exactly the
  // columns this level owns: starting at 10, this reads 10 to 13 and leaves 14.
  column += kMainColumnCount;
}

HRESULT CBtTaskRowReader::ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column) {
  // The order names torrent indexes: it becomes positions once the files
  // are read.
  size_t size = 0;
  // The first three columns of this level are passed over unread, yet the cursor still steps over
  // all four: starting at 14, the blob is at 17 and the next reader starts at 18.
  const uint8_t* order = BlobAt(row, column + 3, size);
  static_cast<CBtTaskExtra*>(full)->KeepStoredDownloadFileOrder(order, size);
  column += kFullColumnCount;
  return S_OK;
}

// Columns: BtTaskId, FileIndex, then Download (main level), then FileSize,
// FileOffset, ReceivedSize, Status, FilePath, FileName, Cid, Gcid,
// OptionalChannelDataSize (full level).
void CBtTaskRowReader::ReadOwnedRow(CTask* main, LoadStep step, const QzGlobal::CStorageValueVector& row) {
  auto* task = static_cast<CBtTask*>(main);
  const auto torrentIndex = static_cast<uint32_t>(row.GetInt32(1));
  // The Download column is in the row only when the main level is loaded, so the later columns
  // shift by one. With both levels FileSize is column 3 and the flow blob column 11; with the full
  // level alone they are 2 and 10.
  size_t c = 2;
  int32_t position = -1;
  if (HasMain(step)) {
    position = static_cast<int32_t>(task->AddFileEntry(torrentIndex, false, row.GetInt32(c) != 0));
    ++c;
  }
  CBtTaskExtra* extra = task->GetBtExtra();
  // A main-only load ends here: its row has added the file-table entry and carries nothing more to
  // read.
  if (!HasFull(step) || extra == nullptr) return;
  // In a full-only load the file table is already there, so the entry is looked up by torrent
  // index instead of being added a second time.
  if (position < 0) position = task->FindFileByPrimitiveIndex(torrentIndex, 0, task->GetFileTableSize());
  if (position < 0) return;  // a file row of no file-table entry
  // Files are kept by position, not by torrent index; the slot is made here if this is the first
  // row for it.
  CBtFile* file = extra->GetFileAt(static_cast<uint32_t>(position), true);
  if (file == nullptr) return;
  file->SetFileSizeField(static_cast<uint64_t>(row.GetInt64(c)));
  file->SetFileOffsetField(static_cast<uint64_t>(row.GetInt64(c + 1)));
  file->LoadReceivedSizeField(static_cast<uint64_t>(row.GetInt64(c + 2)));
  file->SetStatusField(static_cast<uint32_t>(row.GetInt32(c + 3)));
  const std::u16string path = TextAt(row, c + 4);
  const std::u16string name = TextAt(row, c + 5);
  // Path and name are judged as a pair and taken or left together. A refused pair does not stop
  // the row: the hashes and flow statistics below are still read.
  if (IsSafeTorrentFileLocation(path, name)) {
    file->SetFilePathField(path);
    file->SetFileNameField(name);
  } else {
    tessary::platform::LogCause("a stored Bt file names a place outside its task's folder: it is not taken");
  }
  file->SetCidField(HashAt(row, c + 6));
  file->SetGcidField(HashAt(row, c + 7));
  const std::span<const uint8_t> flow = StoredFlowBlob(row, c + 8);
  // Without stored flow statistics this row doesn't ask for a file operator.
  if (flow.empty()) return;
  if (CBtTaskFileOperator* fileOperator = file->EnsureFileOperator()) fileOperator->LoadFlowStatistics(flow);
}

void CBtTaskRowReader::FinishOwnedRows(CTask* main, LoadStep step) {
  auto* task = static_cast<CBtTask*>(main);
  CBtTaskExtra* extra = task->GetBtExtra();
  if (!HasFull(step) || extra == nullptr) return;
  extra->UpdateAllBtFileSize();
  // Has to wait for the last file row, since torrent indexes are matched against the files. With
  // torrent indexes 0, 2 and 5 at positions 0, 1 and 2, a stored order of 5, 0 becomes 2, 0.
  extra->ApplyStoredDownloadFileOrder();
  // A stored task's copy of its torrent was made when it was committed.
  extra->SetSeedFileState(tessary::FileExists(task->GetSeedFileField()) ? CBtTaskExtra::kSeedFileCopied
                                                                        : CBtTaskExtra::kSeedFileCopyFailed);
}

}  // namespace QzTessary
