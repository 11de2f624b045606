#pragma once

// The torrent files the engine stand-in reads (a Bt task's seed file) and
// writes (the result of a magnet task). Reading goes through the link
// parser's torrent reader, so the engine numbers, names and sanitizes the
// files exactly as the kernel sees them. Any thread may call these.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/engine/SimulatedContent.h"

namespace brevix {

struct TorrentFile {
  std::string relativePath;  // "" or folder components joined and ended with '/'
  std::string name;          // one component
  uint64_t size = 0;
};

struct TorrentInfo {
  std::string name;  // one component
  std::array<uint8_t, 20> infoHash{};  // SHA-1 of the info dictionary's bytes
  std::vector<TorrentFile> files;
};

// Nothing for a file that is not a torrent.
std::optional<TorrentInfo> ReadTorrentFile(const std::string& path);

// A valid single-file torrent whose pieces hash the content ContentByte gives.
std::string MakeSingleFileTorrent(std::string_view name, uint64_t size);

// `text` as a bencoded string: its length, a colon, the bytes.
std::string BencodeString(std::string_view text);

}  // namespace brevix
