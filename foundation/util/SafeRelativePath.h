#pragma once

// Checks of path text from outside (torrents, links) before it is joined
// below a folder. Stateless; any thread.

#include <string>

namespace tessary {

// A single component: not empty, not dots only, no separator, no code unit
// below 0x20.
bool IsSafeFileName(const std::u16string& name);

// "" or safe components each ended by a separator; nothing absolute.
bool IsSafeRelativeFolder(const std::u16string& folder);

}  // namespace tessary
