#include "taskmgr/destroy/CDestroyBtTaskProcessor.h"

#include "foundation/storage/StorageValueVector.h"
#include "foundation/util/AsciiCase.h"
#include "foundation/util/TaskTempFiles.h"
#include "platform/file/FolderBelow.h"
#include "platform/file/PathGuard.h"
#include "platform/log/DiagnosticLog.h"

namespace QzTessary {

namespace {

constexpr std::u16string_view kPaddingPrefix = u"_____padding_fil";  // the first 16 characters

std::u16string FileNameOf(const std::u16string& path) {
  const size_t separator = path.find_last_of(u"\\/");
  return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && tessary::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// FilePath, one separator unless it ends in one, then FileName; FileName
// alone without a FilePath. A '\' inside stays, so the guard refuses it.
std::u16string RelativeFilePath(const char16_t* filePath, const char16_t* fileName) {
  std::u16string relative = filePath != nullptr ? filePath : u"";
  if (!relative.empty() && relative.back() != u'/' && relative.back() != u'\\') relative += u'/';
  if (!relative.empty() && relative.back() == u'\\') relative.back() = u'/';
  if (fileName != nullptr) relative += fileName;
  return relative;
}

}  // namespace

BOOL CDestroyBtTaskProcessor::OnQueryRow(int32_t statementId, const QzGlobal::CStorageValueVector& row,
                                         size_t& column) {
  if (statementId == 195 || statementId == 196) {
    ReadSavePathAndName(row, column);
    if (const char16_t* seed = row.GetString(column)) seedFilePath_ = seed;
  } else if (statementId == 197 || statementId == 198) {
    files_.push_back({static_cast<uint32_t>(row.GetInt64(2)), RelativeFilePath(row.GetString(3), row.GetString(4))});
  }
  return TRUE;
}

std::optional<std::u16string> CDestroyBtTaskProcessor::TaskFolder() const {
  std::optional<std::u16string> folder = SafeSaveFolder();
  if (!folder || GetName().empty()) return folder;
  return JoinSafely(*folder, GetName());
}

void CDestroyBtTaskProcessor::RemoveIfInside(const std::u16string& save, const std::u16string& folder,
                                             const std::u16string& path, ETaskFileDeleteOperation operation) {
  if (!tessary::platform::IsPathInsideFolder(folder, path)) {
    tessary::platform::LogCause("bt task remover: a listed file outside the task folder stays");
    return;
  }
  Count(RemoveBelow(save, path.substr(save.size() + 1), operation));
}

BOOL CDestroyBtTaskProcessor::RemoveBelow(const std::u16string& save, const std::u16string& relative,
                                          ETaskFileDeleteOperation operation) {
  switch (operation) {
    case TFDO_Keep:
      return TRUE;
    case TFDO_ReportOnly:
      return tessary::platform::EntryExistsBelow(save, relative) ? FALSE : TRUE;
    default:
      return tessary::platform::RemoveFileBelow(save, relative) == ERROR_SUCCESS ? TRUE : FALSE;
  }
}

void CDestroyBtTaskProcessor::RemoveFiles(ETaskFileDeleteOperation operation) {
  if (operation == TFDO_Keep) return;
  const std::optional<std::u16string> save = SafeSaveFolder();
  const std::optional<std::u16string> folder = TaskFolder();
  if (!save || !folder) {
    Count(FALSE);
    return;
  }
  // Every removal walks down from the save folder, the user's choice, with
  // descriptors: a task folder or a folder in it that someone replaced by a
  // link is never walked through.
  const std::u16string taskFolder = GetName().empty() ? u"" : GetName() + u'/';
  for (const BtFileRecord& file : files_) {
    if (!JoinSafely(*folder, file.relativePath)) {
      Count(FALSE);
      continue;
    }
    // A file that was never written is not a failure.
    const std::u16string suffix = file.status != kFileComplete ? u".bt.qznq" : u"";
    Count(RemoveBelow(*save, taskFolder + file.relativePath + suffix, operation));
  }
  std::vector<std::u16string> dataFiles, taskFiles;
  if (!seedFilePath_.empty()) tessary::CollectBtTaskFiles(*folder + u'/', seedFilePath_, dataFiles, taskFiles);
  for (const std::u16string& data : dataFiles) {
    const std::u16string name = FileNameOf(data);
    if (StartsWithIgnoringAsciiCase(name, kPaddingPrefix) || name == u"thumbs.db") {
      RemoveIfInside(*save, *folder, data, operation);
    }
  }
  for (const std::u16string& task : taskFiles) {
    if (tessary::platform::IsPathInsideFolder(*folder, task)) RemoveIfInside(*save, *folder, task, operation);
  }
  // Only a task with a folder of its own cleans up: otherwise the walk would
  // cover the user's whole save folder, other downloads included.
  if (!GetName().empty() && operation != TFDO_ReportOnly) {
    tessary::platform::RemoveEmptyTreeBelow(*save, GetName());
  }
}

}  // namespace QzTessary
