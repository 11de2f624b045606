#include "taskmgr/destroy/CDestroyBtTaskProcessor.h"

#include "foundation/storage/StorageValueVector.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/TaskTempFiles.h"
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
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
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

void CDestroyBtTaskProcessor::RemoveIfInside(const std::u16string& folder, const std::u16string& path,
                                             ETaskFileDeleteOperation operation) {
  if (!tessary::platform::IsPathInsideFolder(folder, path)) {
    tessary::platform::LogCause("bt task remover: a listed file outside the task folder stays");
    return;
  }
  Count(tessary::RemoveTaskFile(path, operation));
}

void CDestroyBtTaskProcessor::RemoveFiles(ETaskFileDeleteOperation operation) {
  if (operation == TFDO_Keep) return;
  const std::optional<std::u16string> folder = TaskFolder();
  if (!folder) {
    Count(FALSE);
    return;
  }
  for (const BtFileRecord& file : files_) {
    std::optional<std::u16string> path = JoinSafely(*folder, file.relativePath);
    if (!path) {
      Count(FALSE);
      continue;
    }
    if (file.status != kFileComplete) *path += u".bt.qznq";
    // A file that was never written is not a failure.
    if (tessary::FileExists(*path)) Count(tessary::RemoveTaskFile(*path, operation));
  }
  std::vector<std::u16string> dataFiles, taskFiles;
  if (!seedFilePath_.empty()) tessary::CollectBtTaskFiles(*folder + u'/', seedFilePath_, dataFiles, taskFiles);
  for (const std::u16string& data : dataFiles) {
    const std::u16string name = FileNameOf(data);
    if (StartsWithIgnoringAsciiCase(name, kPaddingPrefix) || name == u"thumbs.db") {
      RemoveIfInside(*folder, data, operation);
    }
  }
  for (const std::u16string& task : taskFiles) {
    if (tessary::platform::IsPathInsideFolder(*folder, task)) Count(tessary::RemoveTaskFile(task, operation));
  }
  // Only a task with a folder of its own cleans up: otherwise the walk would
  // cover the user's whole save folder, other downloads included.
  if (!GetName().empty() && operation != TFDO_ReportOnly) tessary::RemoveEmptyDirectoryTree(*folder, TRUE);
}

}  // namespace QzTessary
