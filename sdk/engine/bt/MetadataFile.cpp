#include "sdk/engine/bt/MetadataFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "sdk/engine/Torrent.h"

namespace brevix::bt {

std::string TorrentFileBytes(std::string_view infoSection, const std::vector<std::string>& trackers) {
  // Keys in the order bencoding requires: "announce", "announce-list", "info".
  std::string bytes = "d";
  if (!trackers.empty()) {
    bytes += BencodeString("announce") + BencodeString(trackers.front()) + BencodeString("announce-list") + "l";
    for (const std::string& tracker : trackers) bytes += "l" + BencodeString(tracker) + "e";
    bytes += "e";
  }
  bytes += BencodeString("info");
  bytes.append(infoSection);
  return bytes + "e";
}

bool WriteTorrentFile(const std::string& path, const std::string& bytes) {
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (!error) return true;
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  return false;
}

}  // namespace brevix::bt
