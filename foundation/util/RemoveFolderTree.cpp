#include "foundation/util/RemoveFolderTree.h"

#include <string>

#include "platform/file/FileAttributes.h"
#include "platform/file/FileFinder.h"
#include "platform/file/FileSystem.h"

namespace QzGlobal {
namespace {

namespace fa = tessary::platform::FileAttribute;

// Removes one entry of a folder being emptied.
bool RemoveEntry(const std::u16string& path, DWORD attributes) {
  if ((attributes & fa::kReparsePoint) != 0) {
    DWORD error = (attributes & fa::kDirectory) != 0 ? tessary::platform::RemoveFolder(path)
                                                      : tessary::platform::DeleteFile(path);
    return error == ERROR_SUCCESS;
  }
  if ((attributes & fa::kDirectory) != 0) return RemoveFolderTree(path) != FALSE;
  return tessary::platform::DeleteFile(path) == ERROR_SUCCESS;
}

}  // namespace

BOOL RemoveFolderTree(std::u16string_view path) {
  // A link given as the folder goes itself: what it points to is outside.
  DWORD attributes = 0;
  if (tessary::platform::ReadAttributes(path, attributes) == ERROR_SUCCESS && (attributes & fa::kReparsePoint) != 0) {
    return RemoveEntry(std::u16string(path), attributes) ? TRUE : FALSE;
  }
  std::u16string prefix(path);
  if (prefix.empty() || prefix.back() != u'/') prefix += u'/';
  {
    tessary::platform::FileFinder finder(path);
    tessary::platform::FileEntry entry;
    while (finder.Next(entry)) {
      if (!RemoveEntry(prefix + entry.name, entry.attributes)) return FALSE;
    }
  }
  return tessary::platform::RemoveFolder(path) == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace QzGlobal
