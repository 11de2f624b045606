/*
 * Replaces the engine folder with a waiting update by renames inside the module folder.
 * CSdkUpdateVerifier copies and checks the update first, and its staged copy, not the update
 * folder, becomes the new engine. The update folder is deleted only after the last rename has
 * succeeded.
 */
#include "kernel/tessary/SdkFolderSwap.h"

#include "foundation/util/RemoveFolderTree.h"
#include "kernel/tessary/SdkUpdateVerifier.h"
#include "platform/file/FileAttributes.h"
#include "platform/file/FileSystem.h"
#include "platform/file/FolderStaging.h"

namespace QzTessary {

namespace {

bool IsLink(const std::u16string& path) {
  DWORD attributes = 0;
  return tessary::platform::ReadAttributes(path, attributes) == ERROR_SUCCESS &&
         (attributes & tessary::platform::FileAttribute::kReparsePoint) != 0;
}

}  // namespace

CSdkFolderSwap::Result CSdkFolderSwap::Run(const std::u16string& moduleFolder) {
  const std::u16string updateName = moduleFolder + u"SDKUpdate";
  const std::u16string backupName = moduleFolder + u"SDKBak";
  const std::u16string currentName = moduleFolder + u"SDK";

  if (tessary::platform::PathExists(backupName)) QzGlobal::RemoveFolderTree(backupName);
  // Tested before IsDirectory, so a link answers kUntrusted and not kNoUpdate.
  if (IsLink(updateName)) return Result::kUntrusted;
  if (!tessary::platform::IsDirectory(updateName)) return Result::kNoUpdate;
  tessary::platform::FolderStaging staging;
  if (!CSdkUpdateVerifier::StageTrusted(updateName, moduleFolder + kSdkStagingPrefix, staging)) {
    return Result::kUntrusted;
  }
  // Done while "SDK/" is still untouched, so a failure here needs no way back.
  if (staging.Publish() != ERROR_SUCCESS) return Result::kKeptOld;
  if (tessary::platform::MovePath(currentName, backupName, false) != ERROR_SUCCESS) return Result::kKeptOld;
  if (tessary::platform::MovePath(staging.path(), currentName, false) != ERROR_SUCCESS) {
    // The name "SDK" is free again at this point, so the old engine can take it back.
    tessary::platform::MovePath(backupName, currentName, false);
    return Result::kKeptOld;
  }
  staging.Release();
  QzGlobal::RemoveFolderTree(backupName);
  QzGlobal::RemoveFolderTree(updateName);
  return Result::kSwapped;
}

}  // namespace QzTessary
