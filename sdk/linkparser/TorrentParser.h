#pragma once

// Reads a torrent (a bencoded dictionary with an "info" dictionary) into a
// QZTorrentFileInfo record. Stateless; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "sdk/include/Morvale.h"

namespace morvale {

struct TorrentHolder {
  QZTorrentFileInfo record{};
  std::u16string title;
  std::vector<std::u16string> trackers;
  std::vector<const char16_t*> tracker_pointers;
  std::vector<std::u16string> paths;
  std::vector<std::u16string> names;
  std::vector<QZTorrentFileRecord> files;
};

// kMorvaleOk with `holder` filled (its pointers set), or kMorvaleMalformed.
int ParseTorrentBytes(std::string_view bytes, TorrentHolder& holder);

// Reads the file at the UTF-8 path, then ParseTorrentBytes.
int ParseTorrentPath(const char* path, TorrentHolder& holder);

}  // namespace morvale
