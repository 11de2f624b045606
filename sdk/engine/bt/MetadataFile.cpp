#include "sdk/engine/bt/MetadataFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/file/DescriptorWrite.h"
#include "sdk/engine/OwnFiles.h"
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
    // Whatever has the name from before, a planted link too, goes as itself.
    unlink(partial.c_str());
    FileHandle out = OpenOwnFile(partial, O_WRONLY | O_CREAT | O_EXCL);
    if (!out || !tessary::platform::WriteWhole(out.get(), bytes.data(), bytes.size())) return false;
  }
  // Nor is a file that took the torrent's name meanwhile replaced.
  if (MoveWithoutReplacing(partial, path)) return true;
  unlink(partial.c_str());
  return false;
}

}  // namespace brevix::bt
