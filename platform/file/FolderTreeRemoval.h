#pragma once

// Removes a folder with everything in it, walking with descriptors so that
// no link is ever followed: each folder is opened relative to its parent with
// O_NOFOLLOW, and every entry is removed relative to the folder that holds
// it. A link, inside the tree or as the folder itself, is removed as a link,
// whatever separators the path ends with. Only the folders above the last
// name of `path` are looked up by path. Any thread.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// ERROR_SUCCESS, or the error of the first entry that could not be removed
// (what was removed before stays removed). A path that names no entry below
// a folder ("/", "a/..") gives ERROR_INVALID_NAME.
DWORD RemoveFolderTree(std::u16string_view path);

}  // namespace tessary::platform
