#include "kernel/tessary/SdkFolderSwap.h"

#include "foundation/util/RemoveFolderTree.h"
#include "kernel/tessary/SdkUpdateVerifier.h"
#include "platform/file/FileSystem.h"

namespace QzTessary {

CSdkFolderSwap::Result CSdkFolderSwap::Run(const std::u16string& moduleFolder) {
  const std::u16string update = moduleFolder + u"SDKUpdate/";
  const std::u16string updateName = moduleFolder + u"SDKUpdate";
  const std::u16string backupName = moduleFolder + u"SDKBak";
  const std::u16string currentName = moduleFolder + u"SDK";

  if (tessary::platform::PathExists(backupName)) QzGlobal::RemoveFolderTree(backupName);
  if (!tessary::platform::IsDirectory(updateName)) return Result::kNoUpdate;
  if (!CSdkUpdateVerifier::IsTrusted(update)) return Result::kUntrusted;
  if (tessary::platform::MovePath(currentName, backupName, false) != ERROR_SUCCESS) return Result::kKeptOld;
  if (tessary::platform::MovePath(updateName, currentName, false) != ERROR_SUCCESS) {
    tessary::platform::MovePath(backupName, currentName, false);
    return Result::kKeptOld;
  }
  QzGlobal::RemoveFolderTree(backupName);
  return Result::kSwapped;
}

}  // namespace QzTessary
