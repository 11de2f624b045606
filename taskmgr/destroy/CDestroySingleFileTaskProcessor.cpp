/*
 * Removes the files of a task that downloads to a single path. The save folder and name come from
 * the loaded task or from a row of the type's two path statements, and RemoveFiles joins them and
 * picks the names to delete by the task's status. The P2sp and Emule classes differ only in their
 * statement ids and temporary file names.
 */
#include "taskmgr/destroy/CDestroySingleFileTaskProcessor.h"

#include "foundation/util/FileUtil.h"
#include "foundation/util/TaskTempFiles.h"
#include "task/TaskStatus.h"

namespace QzTessary {

CDestroySingleFileTaskProcessor::CDestroySingleFileTaskProcessor(CTaskBasic* task, int32_t singlePathStatement,
                                                                 int32_t batchPathStatement)
    : CDestroyTaskProcessor(task),
      singlePathStatement_(singlePathStatement),
      batchPathStatement_(batchPathStatement) {}

BOOL CDestroySingleFileTaskProcessor::OnQueryRow(int32_t statementId, const QzGlobal::CStorageValueVector& row,
                                                 size_t& column) {
  if (statementId == singlePathStatement_ || statementId == batchPathStatement_) ReadSavePathAndName(row, column);
  return TRUE;
}

void CDestroySingleFileTaskProcessor::RemoveFiles(ETaskFileDeleteOperation operation) {
  // MadeNoFiles is true only for a loaded task whose flag is clear. With paths read from rows the
  // flag is unknown and the removal goes on. Returning here leaves the result TRUE.
  if (operation == TFDO_Keep || MadeNoFiles()) return;
  const std::optional<std::u16string> folder = SafeSaveFolder();
  const std::optional<std::u16string> path = folder ? JoinSafely(*folder, GetName()) : std::nullopt;
  if (!path) {
    Count(FALSE);
    return;
  }
  // This is the status copied when the remover was made, before the destroy command marked the
  // task as under destruction.
  if (GetStatus() == TS_Succeeded) {
    Count(tessary::RemoveTaskFile(*path, operation));
    return;
  }
  std::u16string data, configuration;
  MakeTempFileNames(*path, data, configuration);
  // Both removals run before their results are combined; joining the calls with && would leave the
  // configuration file behind whenever the data file could not be removed.
  const BOOL dataGone = tessary::RemoveTaskFile(data, operation);
  const BOOL configurationGone = tessary::RemoveTaskFile(configuration, operation);
  Count(dataGone && configurationGone ? TRUE : FALSE);
}

void CDestroyP2spTaskProcessor::MakeTempFileNames(const std::u16string& path, std::u16string& data,
                                                  std::u16string& configuration) const {
  tessary::MakeP2spTempFileNames(path, data, configuration);
}

void CDestroyEmuleTaskProcessor::MakeTempFileNames(const std::u16string& path, std::u16string& data,
                                                   std::u16string& configuration) const {
  tessary::MakeEmuleTempFileNames(path, data, configuration);
}

}  // namespace QzTessary
