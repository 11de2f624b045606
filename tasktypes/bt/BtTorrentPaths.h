#pragma once

// The path guard's rule for a file inside a torrent, as the torrent parser,
// the Bt task and the engine sync keep it: its folder "" or safe entry
// names each ended by '/', its name one safe entry name. Both later become
// paths below the task's folder, so nothing may climb out. Pure text
// checks; any thread.

#include <string_view>

#include "platform/file/PathGuard.h"

namespace QzTessary {

inline bool IsSafeTorrentFolder(std::u16string_view path) {
  if (path.empty()) return true;
  return path.back() == u'/' && tessary::platform::IsSafeRelativePath(path.substr(0, path.size() - 1));
}

inline bool IsSafeTorrentFileLocation(std::u16string_view path, std::u16string_view name) {
  return tessary::platform::IsSafeEntryName(name) && IsSafeTorrentFolder(path);
}

}  // namespace QzTessary
