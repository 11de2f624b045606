/*
 * Rebuilds Emule tasks from stored rows. The create methods make the main and full objects and
 * attach them; the read methods then fill them from consecutive columns, starting at a shared
 * column index and moving it past their own part. The order of the reads must therefore match the
 * order of the selected columns.
 */
#include "tasktypes/emule/CEmuleTaskRowReader.h"

#include "foundation/storage/StorageValue.h"
#include "task/flow/StoredFlowBlob.h"
#include "tasktypes/emule/CEmuleTask.h"
#include "tasktypes/emule/CEmuleTaskExtra.h"

namespace QzTessary {

namespace {

std::u16string TextAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const char16_t* text = row.GetString(column);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// A stored blob of exactly `length` bytes, or none.
const uint8_t* BlobAt(const QzGlobal::CStorageValueVector& row, size_t column, size_t length) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  size_t size = 0;
  const uint8_t* bytes = value != nullptr ? value->GetBlob(&size) : nullptr;
  // A missing value leaves size at 0 and so gives null. A hash of the wrong length, such as 16
  // bytes where 20 are expected, also counts as absent instead of being read past its end.
  return size == length ? bytes : nullptr;
}

}  // namespace

HRESULT CEmuleTaskRowReader::CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) {
  tessary::platform::ComPtr<CEmuleTask> task;
  HRESULT result = CEmuleTask::CreateAndAttach(basic, &taskMgr_, task);
  if (SUCCEEDED(result)) main = task.Get();
  return result;
}

HRESULT CEmuleTaskRowReader::CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) {
  if (main == nullptr) return E_INVALIDARG;
  tessary::platform::ComPtr<CEmuleTaskExtra> extra;
  HRESULT result = CEmuleTaskExtra::CreateAndAttach(*main, &taskMgr_, extra);
  if (SUCCEEDED(result)) full = extra.Get();
  return result;
}

// Columns in the order of the Emule load statements' main part: Url, Cid,
// Gcid, ReferenceUrl, ConfigureFilePath, FileHash.
void CEmuleTaskRowReader::ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  auto* task = static_cast<CEmuleTask*>(main);
  const size_t c = column;
  task->SetEd2kUrlField(TextAt(row, c));
  task->SetCidField(BlobAt(row, c + 1, 20));
  task->SetGcidField(BlobAt(row, c + 2, 20));
  task->SetReferenceUrlField(TextAt(row, c + 3));
  task->SetConfigureFilePathField(TextAt(row, c + 4));
  task->SetFileHashField(BlobAt(row, c + 5, 16));
  // Runs after the hash fields are set, so that the status detail is brought up to date from the
  // loaded values.
  task->UpdateStatusDetail();
  // With column at 10 on entry, Url is read at 10 and FileHash at 15, and the next reader starts
  // at 16.
  column += kMainColumnCount;
}

// StatisticsReferenceUrl, OptionalChannelDataSize, then two columns no
// Emule object keeps.
HRESULT CEmuleTaskRowReader::ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row,
                                             size_t& column) {
  // A full object of another type is refused before the index moves.
  auto* extra = dynamic_cast<CEmuleTaskExtra*>(full);
  if (extra == nullptr) return E_INVALIDARG;
  extra->GetEmuleData().StatisticsReferenceUrl = TextAt(row, column);
  extra->LoadFlowStatistics(StoredFlowBlob(row, column + 1));
  // Steps over the two unread columns as well: from 16, columns 16 and 17 are read and the index
  // becomes 20.
  column += kFullColumnCount;
  return S_OK;
}

}  // namespace QzTessary
