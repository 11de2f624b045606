/*
 * Builds the bencoded metainfo of a multi-file torrent from contents held in memory. One pass over
 * the files collects their length and path entries while a running SHA-1 cuts the joined bytes
 * into pieces; the info dictionary then combines both. The piece length must be above zero for the
 * pass to advance.
 */
#include "TorrentMaker.h"

#include <algorithm>

#include "Bencode.h"
#include "Sha1.h"

namespace tessary::example {

std::string MakeMultiFileTorrent(const std::string& name, const std::vector<TorrentSourceFile>& files,
                                 uint32_t pieceLength, const std::string& announce) {
  std::vector<std::string> entries;
  std::string pieces;
  Sha1 piece;
  uint64_t inPiece = 0;
  for (const TorrentSourceFile& file : files) {
    std::vector<std::string> path;
    for (const std::string& component : file.path) path.push_back(bencode::Text(component));
    entries.push_back(bencode::Dictionary({{"length", bencode::Integer(static_cast<int64_t>(file.bytes.size()))},
                                           {"path", bencode::List(path)}}));
    // Pieces run across file boundaries: the files are one stream.
    std::string_view rest = file.bytes;
    while (!rest.empty()) {
      // Takes no more than the current piece still needs. With pieces of 4 bytes and files of 6
      // and 3, the pieces hold 4, 2+2 and 1 bytes.
      const size_t take = static_cast<size_t>(std::min<uint64_t>(rest.size(), pieceLength - inPiece));
      piece.Update(rest.substr(0, take));
      rest.remove_prefix(take);
      inPiece += take;
      if (inPiece == pieceLength) {
        const auto digest = piece.Finish();
        pieces.append(digest.begin(), digest.end());
        // Finish leaves padding in the state, so the next piece starts from a new object.
        piece = Sha1();
        inPiece = 0;
      }
    }
  }
  // The last piece may be short; when the total is an exact multiple, no empty piece is added.
  if (inPiece != 0) {
    const auto digest = piece.Finish();
    pieces.append(digest.begin(), digest.end());
  }
  // Keys are listed in the sorted byte order that bencoding requires, as in the outer dictionary.
  const std::string info = bencode::Dictionary({{"files", bencode::List(entries)},
                                                {"name", bencode::Text(name)},
                                                {"piece length", bencode::Integer(pieceLength)},
                                                {"pieces", bencode::Text(pieces)}});
  return bencode::Dictionary(
      {{"announce", bencode::Text(announce)}, {"created by", bencode::Text("tessary demo")}, {"info", info}});
}

}  // namespace tessary::example
