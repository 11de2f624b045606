#pragma once
// Removes a folder with everything in it. Stops at the first entry it cannot
// remove and answers FALSE; what was removed before stays removed. A symbolic
// link, inside the tree or given as the folder (with or without a trailing
// separator), is removed itself and never followed, so nothing outside the
// tree is touched (platform/file/FolderTreeRemoval.h). Any thread.

#include <string_view>

#include "tessary/WinTypes.h"

namespace QzGlobal {

BOOL RemoveFolderTree(std::u16string_view path);

}  // namespace QzGlobal
