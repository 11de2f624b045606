#pragma once

// Folders below a folder that all users of the machine share (the common
// application-data folder), made and walked one name at a time with
// descriptors, so that a link another user planted is never followed and a
// folder another user could empty or swap under us is never used. Any thread.

#include <string>
#include <string_view>

#include "tessary/WinTypes.h"

namespace tessary::platform {

// True when a folder of that owner and mode is one another user can change
// the entries of: one owned by another user (not root) that its owner, group
// or others may write, or one that others may write, in both cases without
// the sticky bit, which keeps each user's entries to that user.
bool IsFolderOthersCanChange(unsigned owner, unsigned mode);

// Makes the folders of `relative` ('/' between names, no "." or "..") below
// `base`, each with mode 0755 (less the umask) where missing. ERROR_SUCCESS
// when every one, `base` too, is a folder no other user can change;
// ERROR_ACCESS_DENIED for a link or such a folder on the way (nothing is made
// below it), or the error of the step that failed.
DWORD MakeSharedFolders(std::string_view base, std::string_view relative);

}  // namespace tessary::platform
