#pragma once

// Removes entries below a folder without following any link below it: the
// folder is opened by its path (the caller trusts it, a save folder the user
// chose), then every folder on the way down is opened relative to the one
// above with O_NOFOLLOW, and each entry is looked at and removed relative to
// the folder that holds it. A link put anywhere below, in place of a folder
// too, is never walked through. Any thread.

#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// `relative` is a '/'-separated path of safe names (PathGuard.h's
// IsSafeRelativePath); every function refuses another with
// ERROR_INVALID_NAME or FALSE.

// Removes the entry `relative` below `folder` (a link as itself, never a
// folder): ERROR_SUCCESS when nothing has the name afterwards, also when
// nothing had it; ERROR_ACCESS_DENIED when a folder on the way is a link or
// no folder.
DWORD RemoveFileBelow(std::u16string_view folder, std::u16string_view relative);

// TRUE when an entry, a link too, has the name `relative` below `folder`,
// and when a link on the way hides whether one has.
BOOL EntryExistsBelow(std::u16string_view folder, std::u16string_view relative);

// Removes the folder `relative` below `folder` when it holds nothing but
// folders and "Thumbs.db" files (which go with it); any other entry, a link
// too, keeps its folder and those above it. FALSE when anything stays.
BOOL RemoveEmptyTreeBelow(std::u16string_view folder, std::u16string_view relative);

}  // namespace tessary::platform
