#pragma once

// A multi-file torrent of files the demo holds in memory: the files follow
// each other in the order given and are cut into pieces of `pieceLength`
// bytes, each hashed with SHA-1, as a peer checks them. Peers find each
// other through the tracker at `announce`.

#include <cstdint>
#include <string>
#include <vector>

namespace tessary::example {

struct TorrentSourceFile {
  std::vector<std::string> path;  // folders, then the file's name
  std::string bytes;
};

std::string MakeMultiFileTorrent(const std::string& name, const std::vector<TorrentSourceFile>& files,
                                 uint32_t pieceLength, const std::string& announce);

}  // namespace tessary::example
