#pragma once

// The torrent file of a magnet link once its metadata arrived: the info
// dictionary exactly as the peers sent it (so its info hash is the link's)
// and the link's trackers. Any thread.

#include <string>
#include <string_view>
#include <vector>

namespace brevix::bt {

// The bencoded torrent.
std::string TorrentFileBytes(std::string_view infoSection, const std::vector<std::string>& trackers);

// Writes the torrent whole under `path` (UTF-8), through a temporary file
// beside it, so no reader sees half a torrent; false when it cannot, also
// when something has that name already.
bool WriteTorrentFile(const std::string& path, const std::string& bytes);

}  // namespace brevix::bt
