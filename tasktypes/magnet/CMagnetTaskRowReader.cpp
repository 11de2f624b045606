/*
 * Turns stored rows into magnet tasks: the main object is made first, then filled from its
 * columns, and the full object is attached to it on demand.
 */
#include "tasktypes/magnet/CMagnetTaskRowReader.h"

#include "tasktypes/magnet/CMagnetTask.h"
#include "tasktypes/magnet/CMagnetTaskExtra.h"

namespace QzTessary {

HRESULT CMagnetTaskRowReader::CreateMain(CTaskBasic* basic, tessary::platform::ComPtr<CTask>& main) {
  tessary::platform::ComPtr<CMagnetTask> task;
  HRESULT result = CMagnetTask::CreateAndAttach(basic, &taskMgr_, task);
  // `main` is written only on success, so a failure leaves the caller's pointer alone.
  if (SUCCEEDED(result)) main = task.Get();
  return result;
}

HRESULT CMagnetTaskRowReader::CreateFull(CTask* main, tessary::platform::ComPtr<CTaskExtra>& full) {
  tessary::platform::ComPtr<CMagnetTaskExtra> extra;
  HRESULT result = CMagnetTaskExtra::CreateAndAttach(*static_cast<CMagnetTask*>(main), &taskMgr_, extra);
  if (SUCCEEDED(result)) full = extra.Get();
  return result;
}

void CMagnetTaskRowReader::ReadMainColumns(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column) {
  const char16_t* link = row.GetString(column);
  static_cast<CMagnetTask*>(main)->SetMagnetUrlField(link != nullptr ? std::u16string(link) : std::u16string());
  // Both columns are skipped though only the first is read: from column 10 the next reader starts
  // at 12.
  column += kMainColumnCount;
}

}  // namespace QzTessary
