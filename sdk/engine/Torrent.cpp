/*
 * Turns a torrent file into the engine's own record through the link parser, and builds a
 * single-file torrent in memory by hashing generated content piece by piece.
 */
#include "sdk/engine/Torrent.h"

#include <mbedtls/sha1.h>

#include <algorithm>

#include "sdk/engine/TextCodec.h"
#include "sdk/linkparser/TorrentParser.h"

namespace brevix {
namespace {

constexpr uint64_t kPieceLength = 256 * 1024;

}  // namespace

std::optional<TorrentInfo> ReadTorrentFile(const std::string& path) {
  morvale::TorrentHolder holder;
  if (morvale::ParseTorrentPath(path.c_str(), holder) != kMorvaleOk) return std::nullopt;
  TorrentInfo torrent;
  torrent.name = ToUtf8(holder.title);
  std::copy(std::begin(holder.record.infoHash), std::end(holder.record.infoHash),
            torrent.infoHash.begin());
  // `files`, `paths` and `names` run in parallel: one index describes the same file in all three.
  for (size_t i = 0; i < holder.files.size(); ++i) {
    torrent.files.push_back({ToUtf8(holder.paths[i]), ToUtf8(holder.names[i]), holder.files[i].size});
  }
  return torrent;
}

std::string MakeSingleFileTorrent(std::string_view name, uint64_t size) {
  std::string pieces;
  std::string piece;
  for (uint64_t start = 0; start < size; start += kPieceLength) {
    uint64_t end = std::min(size, start + kPieceLength);
    // The last piece may be short and is hashed without padding: 600 KiB gives pieces of 256, 256
    // and 88 KiB, so 60 digest bytes.
    piece.resize(end - start);
    for (uint64_t offset = start; offset < end; ++offset) {
      piece[offset - start] = static_cast<char>(ContentByte(offset));
    }
    unsigned char digest[20];
    mbedtls_sha1_ret(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), digest);
    pieces.append(reinterpret_cast<const char*>(digest), sizeof(digest));
  }
  // Bencoded dictionaries need their keys sorted, so length, name, piece length and pieces must
  // keep this order.
  return "d4:infod6:lengthi" + std::to_string(size) + "e4:name" + BencodeString(name) +
         "12:piece lengthi" + std::to_string(kPieceLength) + "e6:pieces" + BencodeString(pieces) + "ee";
}

std::string BencodeString(std::string_view text) { return std::to_string(text.size()) + ":" + std::string(text); }

}  // namespace brevix
