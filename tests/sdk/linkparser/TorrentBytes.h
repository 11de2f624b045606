#pragma once

// Bencode writers for torrent fixtures made in tests; keys are written in
// the order given, so a test can also write them out of order.

#include <string>
#include <utility>
#include <vector>

namespace tessary::test {

inline std::string Str(const std::string& text) { return std::to_string(text.size()) + ":" + text; }
inline std::string Int(long long value) { return "i" + std::to_string(value) + "e"; }

inline std::string List(const std::vector<std::string>& items) {
  std::string out = "l";
  for (const auto& item : items) out += item;
  return out + "e";
}

inline std::string Dict(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "d";
  for (const auto& [key, value] : entries) out += Str(key) + value;
  return out + "e";
}

// An info dictionary of `entries` with a "piece length" and a "pieces" of
// one 20-byte hash per piece of `total_size` bytes, as a parser requires.
inline std::string InfoDict(std::vector<std::pair<std::string, std::string>> entries,
                            unsigned long long total_size, long long piece_length = 16384) {
  const unsigned long long pieces = (total_size + piece_length - 1) / piece_length;
  entries.emplace_back("piece length", Int(piece_length));
  entries.emplace_back("pieces", Str(std::string(20 * pieces, 'h')));
  return Dict(entries);
}

// One entry of a multi-file torrent's "files" list.
inline std::string FileEntry(const std::vector<std::string>& path, long long length) {
  std::vector<std::string> parts;
  for (const auto& part : path) parts.push_back(Str(part));
  return Dict({{"length", Int(length)}, {"path", List(parts)}});
}

}  // namespace tessary::test
