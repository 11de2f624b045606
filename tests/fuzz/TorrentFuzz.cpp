// Feeds arbitrary bytes to the torrent parser. A parsed record must hold
// only paths that are safe to join below a folder, and consistent offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/linkparser/TorrentParser.h"

namespace {

// One path part: not empty, not only dots (so "." and ".." fail), and free of separators and
// control characters.
bool IsSafeComponent(std::u16string_view part) {
  if (part.empty() || part.find_first_not_of(u'.') == std::u16string_view::npos) return false;
  for (char16_t c : part) {
    if (c < 0x20 || c == u'/' || c == u'\\') return false;
  }
  return true;
}

// A folder is empty or a run of safe parts that each end in a slash. "a/b/" passes in two rounds;
// "a/b" fails for want of the last slash, and "/a/" fails on its empty first part.
bool IsSafeFolder(std::u16string_view folder) {
  while (!folder.empty()) {
    const size_t slash = folder.find(u'/');
    if (slash == std::u16string_view::npos || !IsSafeComponent(folder.substr(0, slash))) {
      return false;
    }
    folder.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvale::TorrentHolder holder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A refused torrent is a good outcome; the checks below hold only for a parsed one.
  if (morvale::ParseTorrentBytes(bytes, holder) != kMorvaleOk) return 0;
  const QZTorrentFileInfo& info = holder.record;
  if (info.fileCount == 0 || !IsSafeComponent(info.title)) __builtin_trap();
  uint64_t offset = 0;
  for (uint32_t i = 0; i < info.fileCount; ++i) {
    const QZTorrentFileRecord& file = info.files[i];
    // Files must lie end to end: with sizes 5 and 7 the offsets are 0 and 5, and the total checked
    // after the loop is 12.
    if (file.offset != offset || !IsSafeFolder(file.path) || !IsSafeComponent(file.name)) {
      __builtin_trap();
    }
    offset += file.size;
  }
  if (offset != info.totalSize) __builtin_trap();
  for (uint32_t i = 0; i < info.trackerCount; ++i) {
    if (info.trackers[i] == nullptr) __builtin_trap();
  }
  return 0;
}
