/*
 * Reduces the platform's removal result to TRUE or FALSE, dropping the error code itself.
 */
#include "foundation/util/RemoveFolderTree.h"

#include "platform/file/FolderTreeRemoval.h"

namespace QzGlobal {

BOOL RemoveFolderTree(std::u16string_view path) {
  return tessary::platform::RemoveFolderTree(path) == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace QzGlobal
