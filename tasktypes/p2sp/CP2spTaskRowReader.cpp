/*
 * Builds P2sp task objects from stored rows. CreateMain makes the main object on its basic record
 * and ReadMainColumns fills it, while the full object and its columns are left to the hooks. One
 * running column index goes through both readers, and each moves it on by its own fixed count, so
 * those counts must match the load statements.
 */
#include "tasktypes/p2sp/CP2spTaskRowReader.h"

#include "foundation/storage/StorageValue.h"
#include "tasktypes/p2sp/CP2spTask.h"

namespace QzTessary {

namespace {

// A column without text becomes an empty string, because a std::u16string cannot be built from a
// null pointer.
std::u16string TextAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const char16_t* text = row.GetString(column);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// A stored hash: 20 bytes, or none.
const uint8_t* HashAt(const QzGlobal::CStorageValueVector& row, size_t column) {
  const QzGlobal::CStorageValue* value = row.Get(column);
  // Stays 0 when the column has no value, which then counts as no hash.
  size_t size = 0;
  const uint8_t* bytes = value != nullptr ? value->GetBlob(&size) : nullptr;
  return size == 20 ? bytes : nullptr;
}

}  // namespace

HRESULT CP2spTaskRowReader::CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) {
  tessary::platform::ComPtr<CP2spTask> task;
  HRESULT result = CP2spTask::CreateAndAttach(basic, &taskMgr_, &hooks_, task);
  if (SUCCEEDED(result)) main = task.Get();
  return result;
}

HRESULT CP2spTaskRowReader::CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) {
  if (hooks_.makeExtra == nullptr) return E_NOTIMPL;
  // The cast holds only for a main object that CreateMain made.
  return hooks_.makeExtra(*static_cast<CP2spTask*>(main), full);
}

// Columns in the order of the P2sp load statements' main part: Url,
// ReferenceUrl, Cid, Gcid, DisplayUrl, NamingType, FileNameFixed,
// OriginResourceSupportRange, UrlCodePage, ReferenceUrlCodePage.
void CP2spTaskRowReader::ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  auto* task = static_cast<CP2spTask*>(main);
  const size_t c = column;
  task->SetUrlField(TextAt(row, c));
  task->SetReferenceUrlField(TextAt(row, c + 1));
  task->SetCidField(HashAt(row, c + 2));
  task->SetGcidField(HashAt(row, c + 3));
  std::u16string displayUrl = TextAt(row, c + 4);
  // The fallback reads back the URL stored above, so SetUrlField has to come first.
  task->SetDisplayUrlField(displayUrl.empty() ? task->GetP2spData().Url : displayUrl);
  task->SetNamingTypeField(static_cast<uint32_t>(row.GetInt32(c + 5)));
  task->SetFileNameFixedField(row.GetInt32(c + 6) != 0);
  task->SetOriginResourceSupportRangeField(row.GetInt32(c + 7) != 0);
  task->SetUrlCodePageField(row.GetInt32(c + 8));
  task->SetReferenceUrlCodePageField(row.GetInt32(c + 9));
  // Starting at column 30, for example, the fields come from 30 to 39 and the next reader starts
  // at 40.
  column += kMainColumnCount;
}

HRESULT CP2spTaskRowReader::ReadFullColumns(CTaskExtra* full, const QzGlobal::CStorageValueVector& row,
                                            size_t& column) {
  HRESULT result = S_OK;
  if (hooks_.readFullColumns != nullptr) result = hooks_.readFullColumns(*full, row, column);
  // The index moves on even when the hook fails or is not set.
  column += kFullColumnCount;
  return result;
}

}  // namespace QzTessary
